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

// The statement of a plain insert with `rows` rows of values.
std::string manyRowInsert(const std::string& sql, std::size_t rows);

// A run of writes of a batch sent as one statement: writes [first, first +
// count) of the batch, `count` > 1 only for plain inserts of one statement.
struct WriteGroup {
  std::size_t first = 0, count = 1;
};

// Splits writes [from, to) into groups: consecutive plain inserts of the
// same statement together, each group within `maxRows` rows and
// `maxParams` bound values (a backend's limit per statement).
std::vector<WriteGroup> groupWrites(const std::vector<Write>& writes, std::size_t from,
                                    std::size_t to, std::size_t maxRows, std::size_t maxParams);

}  // namespace srfs4
