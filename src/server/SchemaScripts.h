#pragma once

namespace vorn::schemascripts {

// The files of db/, compiled in (generated from them at build time by EmbedSql.cmake).
const char *sqlite();
const char *postgresql();
const char *sqlserver();

// The upgrade scripts of db/<engine>/upgrade/ in number order, ending with nullptr: the first
// takes a database without a version to version 1, the n-th version n - 1 to n. Every engine
// has the same number of them.
const char *const *sqliteUpgrades();
const char *const *postgresqlUpgrades();
const char *const *sqlserverUpgrades();

} // namespace vorn::schemascripts
