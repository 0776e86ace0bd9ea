// The names of the files made beside the export file: the same base name
// with another extension.
#pragma once

#include <string>

namespace srfs4 {

// The export file's name with its ".txt" (any case) replaced by `extension`
// (".xlsx", ".pdf"); `extension` is added when the name has no ".txt".
std::string besideExport(const std::string& exportPath, const std::string& extension);

}  // namespace srfs4
