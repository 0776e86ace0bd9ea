// Helpers for sending a batch of writes together: consecutive single-row
// inserts of the same statement become one insert of many rows, so that a
// server far away parses and runs one statement where there were hundreds.
// Internal to host/.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host/connection.h"

namespace srfs4 {

// True for "INSERT INTO T (...) VALUES (?, ..., ?)": one row of bound
// values and nothing after it (no ON CONFLICT, no RETURNING), which can be
// repeated for more rows.
bool isPlainInsert(const std::string& sql);

// True for a plain insert followed by " ON CONFLICT ..." that binds no
// value of its own: rows of it can go in one statement too (an add that
// meets a stored row updates it, row by row).
bool isUpsert(const std::string& sql);

// The statement of a plain insert or an upsert with `rows` rows of values.
std::string manyRowInsert(const std::string& sql, std::size_t rows);

// Writes of a batch sent as one statement: one write, or several plain
// inserts of one statement (indexes into the batch, in order).
struct WriteGroup {
  std::vector<std::size_t> members;
};

// Splits writes [from, to) into groups, in the order of each group's first
// write: the plain inserts (or upserts) of one statement together, each group within
// `maxRows` rows and `maxParams` bound values (a backend's limit per
// statement). An insert joins its group across other writes only when none
// of those names its table: the rows of a table keep their order, and no
// write that could read or change them is passed by.
std::vector<WriteGroup> groupWrites(const std::vector<Write>& writes, std::size_t from,
                                    std::size_t to, std::size_t maxRows, std::size_t maxParams);

// The table a plain insert or an upsert adds to ("" for any other statement).
std::string insertTable(const std::string& sql);

// True when the statement names the table as a whole word.
bool namesTable(const std::string& sql, const std::string& table);

}  // namespace srfs4
