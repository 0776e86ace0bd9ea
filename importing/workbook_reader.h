// The rows of one sheet of an Excel workbook (.xlsx), one at a time, as
// records like a CSV file's: every cell as text, with what kind of cell it
// was (a number, a date, a text), so that a code typed as text keeps its
// zeros and a number is read as the number the cell holds. The workbook is
// a zip file of XML parts, read with libzip and expat; the sheet is parsed
// as it is unpacked, a piece at a time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "i18n/lang.h"
#include "importing/importing_internal.h"

namespace srfs4::app {

// "B17" for column index 1 (0-based) of row 17.
std::string cellName(std::size_t column, long row);

// What the first bytes of a file say it is, when it is neither text nor a
// workbook ("an Excel 97-2003 workbook (.xls)"); "" for anything else.
std::string otherFileKind(const std::string& head, const Lang& lang);

// True when the bytes start as a zip file (a workbook is one).
bool looksLikeZip(const std::string& head);

class WorkbookReader : public RecordReader {
 public:
  explicit WorkbookReader(const Lang& lang);
  ~WorkbookReader() override;
  WorkbookReader(const WorkbookReader&) = delete;
  WorkbookReader& operator=(const WorkbookReader&) = delete;

  // Opens the workbook held in `bytes` and the sheet named `sheet` (case
  // ignored), or the first one when `sheet` is empty. False and `error`
  // for a zip that holds no workbook, an unknown sheet (the sheets are
  // listed), or a part that cannot be read.
  bool open(std::string bytes, const std::string& sheet, std::string& error);
  // The name of the sheet read.
  const std::string& sheetName() const { return sheetName_; }
  // The sheet named `name` (case ignored) as the workbook writes it; "" when
  // there is none.
  std::string sheetNamed(const std::string& name) const;
  // The workbook counts its dates from 1904 (as Excel for the Mac did):
  // day 0 is 1904-01-01.
  bool date1904() const { return date1904_; }

  // The next row that holds anything: `line` is the row's number, field i
  // the cell of column i (empty when there is none), kinds[i] its kind.
  Next next(CsvRecord& record, std::string& error) override;
  std::string where(const CsvRecord& record, std::size_t field) const override {
    return cellName(field, record.line);
  }

  struct State;  // the zip, the parser and the rows parsed (workbook_reader.cpp)

 private:
  std::unique_ptr<State> s_;
  Lang lang_;
  std::string sheetName_;
  std::vector<std::string> sheetNames_;  // every sheet, in the workbook's order
  bool date1904_ = false;
};

}  // namespace srfs4::app
