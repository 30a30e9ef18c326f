#pragma once
// A file layer over SQLite's default one that gathers the frames a
// transaction appends to its write-ahead log into one write.

namespace orvelt::db::detail {

// The name to open connections with (sqlite3_open_v2's last argument);
// nullptr, the default layer, if it could not be registered.
const char *gatheringVfsName();

}  // namespace orvelt::db::detail
