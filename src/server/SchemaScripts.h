#pragma once

namespace vorn::schemascripts {

// The files of db/, compiled in (generated from them at build time by EmbedSql.cmake).
const char *sqlite();
const char *postgresql();
const char *sqlserver();

} // namespace vorn::schemascripts
