// The PostgreSQL backend of the host layer (libpq).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "host/connection.h"

namespace srfs4 {

// True when the text is a libpq connection string or URI rather than a file name.
bool isPostgresConnectionString(const std::string& db);

// The text with every password of a connection string or URI in it replaced
// by "****": the userinfo password of postgres:// and postgresql:// URIs, and
// the value of password= (quoted or not). For messages, logs and the terminal.
std::string hidePasswords(std::string_view text);

// Connects to PostgreSQL. Selections run on a second connection of their own
// whose transactions are all read-only, so a selection can never write.
// A failure to connect is said in `lang`.
std::unique_ptr<Connection> openPostgres(const std::string& conninfo, Status& st,
                                         const Lang& lang = Lang::english());

}  // namespace srfs4
