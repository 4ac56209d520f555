#pragma once

namespace vorn {

class Connection;

// Installs the set-up that every connection gets right after it opens (call once, before the
// first open; calling it again changes nothing):
// - every engine: the database's schema version is compared with the program's; a newer
//   database fails the open, an older one is upgraded (SchemaUpgrade);
// - SQLite: a file without the module's tables gets them, and the SQL function
//   getPinYin(text) returns the pinyin initials of a text;
// - PostgreSQL: the session's TimeZone becomes the client's, so that the server's date and
//   dates written as text mean the client's day.
void installEngineSetup();

// The same steps for one connection that is already open.
void setUpEngine(Connection &connection);

} // namespace vorn
