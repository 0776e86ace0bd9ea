// The pieces of srfs4 import: the file's bytes as UTF-8 text, CSV records
// read one at a time, and the conversion of one field to what its column
// stores. Private to the import files.
#pragma once

#include <functional>
#include <istream>
#include <string>
#include <vector>

#include "importing/import.h"
#include "host/schema.h"

namespace srfs4::app {

// The text of an import file as UTF-8, a piece at a time. A UTF-8
// byte-order mark is dropped; a UTF-16 one (either order) and an encoding
// named by the user are converted with iconv.
class ImportSource {
 public:
  explicit ImportSource(std::istream& in) : in_(in) {}
  ~ImportSource();
  ImportSource(const ImportSource&) = delete;
  ImportSource& operator=(const ImportSource&) = delete;

  // Reads the start of the file and picks its encoding. False (and `error`)
  // for an encoding iconv does not know, or a file that looks like UTF-16
  // without a byte-order mark.
  bool open(const std::string& encoding, const Lang& lang, std::string& error);
  // Appends the next piece of text to `out`. False at the end of the file
  // (`error` empty) or when bytes cannot be converted (`error` says where).
  bool read(std::string& out, std::string& error);
  // The encoding converted from ("" = the file is read as UTF-8).
  const std::string& convertedFrom() const { return from_; }

 private:
  bool readRaw(std::string& out);
  std::istream& in_;
  const Lang* lang_ = nullptr;
  void* cd_ = nullptr;  // iconv_t when converting
  std::string from_;
  std::string pending_;  // bytes read and not yet converted
  std::string head_;     // the start of the file, read by open()
  bool ended_ = false;
  long line_ = 1;  // line of the converted text, for errors
};

// Records read one at a time: a CSV file's or a workbook sheet's rows.
class RecordReader {
 public:
  enum class Next { Record, End, Error };
  virtual ~RecordReader() = default;
  // The next record that holds anything (blank lines and rows are skipped).
  virtual Next next(CsvRecord& record, std::string& error) = 0;
  // Where field i of a record is, as messages name it: "" for a CSV file
  // (its line and column name it), the cell ("B17") for a workbook.
  virtual std::string where(const CsvRecord& record, std::size_t field) const {
    (void)record;
    (void)field;
    return {};
  }
};

// CSV records read one at a time from text delivered in pieces.
class CsvReader : public RecordReader {
 public:
  // Appends the next piece of text; false at the end (error empty) or on failure.
  using Fill = std::function<bool(std::string& out, std::string& error)>;
  CsvReader(Fill fill, const Lang& lang) : fill_(std::move(fill)), lang_(lang) {}

  // Finds the separator from the first line: a line "sep=X" (as spreadsheets
  // write it; dropped) names it, else the most frequent of ',', ';' and tab
  // outside quotes (',' when there is none).
  bool detectSeparator(std::string& error);
  void setSeparator(char separator) { sep_ = separator; }
  char separator() const { return sep_; }

  // The next record that holds anything (blank lines are skipped).
  Next next(CsvRecord& record, std::string& error) override;

 private:
  bool more(std::string& error);  // false when no more text
  int peek(std::string& error);   // the next byte, -1 at the end
  Fill fill_;
  Lang lang_;
  std::string buf_;
  std::size_t pos_ = 0;
  bool ended_ = false;
  bool started_ = false;
  std::string fillError_;
  char sep_ = ',';
  int line_ = 1;
};

// How the fields of a file are read.
struct FieldRules {
  const Lang* lang = nullptr;  // the language of the messages
  // ',' or '.'; 0 when the file gives no hint: each number is read by its
  // own marks, and one that could be read two ways ("350.000") is refused.
  char decimalMark = '.';
  std::string dateFormat;  // "" = yyyy-mm-dd
};

// The decimal mark a number's text shows by itself: ',' or '.' when its
// marks say it ("1.234.567", "12,5", "1,234.5"), '?' when it could be read
// either way ("350.000", "1,500"), 0 when it has no mark or is no number.
// Excel's cell forms are taken off first ("$ 1.423.500", "(150.000)", "19,35%").
char decimalMarkOf(const std::string& text);

// One field converted to what its column stores. False with `expected`
// saying what is wrong with it ("is not a date YYYY-MM-DD", or for an empty
// field "empty, but ..."); `trimmed` is set when a code lost blanks
// around it.
bool convertField(const ColumnDef& c, bool required, const FieldRules& rules,
                  const std::string& raw, Param& out, std::string& expected, bool& trimmed);

// The position (1-based, in characters) of the first byte that is not UTF-8
// in `text`, or 0 when it all is; `byte` gets that byte.
std::size_t invalidUtf8At(const std::string& text, unsigned char& byte);

// The position (1-based, in characters) of the first control character of a
// UTF-8 text (C0, DEL or C1), or 0; `name` gets a readable name ("NUL", "U+0085").
std::size_t controlAt(const std::string& text, std::string& name, const Lang& lang);

// The position (1-based, in characters) of the first mark of a UTF-8 text
// that does not show and changes what is shown or compared: a byte-order
// mark (U+FEFF, which the start of a file may hold, never a field) or a
// direction control (the embeddings, overrides and isolates U+202A..U+202E
// and U+2066..U+2069, the marks U+200E, U+200F and U+061C); 0 when none.
// `name` gets its code and what it is ("U+202E (a right-to-left override)").
std::size_t invisibleMarkAt(const std::string& text, std::string& name, const Lang& lang);

// The text with each of those marks written as its code ("<U+202E>"), so
// that a message quoting it shows where it is and is not turned around by it.
std::string invisibleMarksShown(const std::string& text);

}  // namespace srfs4::app
