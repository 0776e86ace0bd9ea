// The SQLite backend of the host layer (the default: one database file).
#pragma once

#include <memory>
#include <string>

#include "host/connection.h"

namespace srfs4 {

// Opens the SQLite file `path`. Without `create` a missing file is an error;
// a file that is not an SQLite database is an error (never a crash). The
// connection waits up to 5 seconds for a lock held by another process and
// uses write-ahead logging, so readers do not block the run's writes. A
// connection belongs to one thread at a time (each run opens its own).
std::unique_ptr<Connection> openSqlite(const std::string& path, bool create, Status& st,
                                       const Lang& lang = Lang::english());

}  // namespace srfs4
