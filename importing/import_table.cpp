// srfs4 import, the table side: the header checked against the table, every
// row staged in a temporary table, the checks over the whole file (keys
// repeated in it, rows already stored), and the write of the chosen mode,
// all in one transaction that a single bad row rolls back.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <iterator>
#include <cctype>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

#include "importing/importing_internal.h"
#include "importing/workbook_reader.h"
#include "core/daynum.h"
#include "core/text.h"
#include "i18n/lang.h"
#include "i18n/local_format.h"
#include "step/parameter_table.h"

namespace srfs4::app {
namespace {

// The staged rows: the file's line and its columns, typed as the table's.
constexpr const char* kStage = "SRFS4_IMPORT";

// How a table's rows are told apart, and what the modes do with them.
struct TableRules {
  std::vector<const ColumnDef*> key;  // identifying columns (the table's required ones)
  bool uniqueKey = false;  // one row per key: repeats in the file are refused in every mode
  bool payroll = false;    // amounts that add up: identical rows are refused (ACU, AUS, EMR)
  bool oneRow = false;     // the table holds one row (PRF, VSY: the run reads the first)
  bool log = false;        // the log tables: rows are only added
};

TableRules rulesOf(const TableSchema& t) {
  TableRules r;
  r.log = t.name == "RRU" || t.name == "RRUI";
  r.oneRow = t.required.empty();
  if (r.log || r.oneRow) return r;
  for (const std::string& k : t.required) r.key.push_back(findColumn(t, k));
  r.uniqueKey = !t.key.empty() || t.name == "TIM";
  r.payroll = !r.uniqueKey;
  return r;
}

std::string quoted(const std::string& v) {
  std::string s = v.size() > 40 ? v.substr(0, 40) + "..." : v;
  return "'" + s + "'";
}

std::string joinNames(const TableSchema& t) {
  std::string s;
  for (const ColumnDef& c : t.columns)
    if (c.kind != ColumnKind::Serial) s += (s.empty() ? "" : ", ") + c.name;
  return s;
}

// A REAL as the database answered it, without a trailing ".0".
std::string shownNumber(const std::string& text) {
  if (text.size() > 2 && text.compare(text.size() - 2, 2, ".0") == 0)
    return text.substr(0, text.size() - 2);
  return text;
}

// A row's key in plain words ("employee E1", "parameter RetSemBas of concept RS26").
std::string describeKey(const std::string& table, const std::vector<std::string>& names,
                        const std::vector<std::string>& values, const Lang& lang) {
  auto v = [&](const char* n) {
    for (std::size_t i = 0; i < names.size(); ++i)
      if (names[i] == n) return shownNumber(values[i]);
    return std::string();
  };
  // A date of the key as the reader writes it.
  auto day = [&](const char* n) { return localDateOfIso(lang, v(n)); };
  if (table == "EMR" && !v("F_ANTIGUEDAD").empty())
    return trf(lang, "the period of employee {} from {}", v("EMPLEADO"), day("F_ANTIGUEDAD"));
  if (table == "EMP" || table == "EMR") return trf(lang, "employee {}", v("EMPLEADO"));
  if (table == "EMV") return trf(lang, "variable {} of employee {}", v("VARIABLE"), v("EMPLEADO"));
  if (table == "VTR") return trf(lang, "variable {} of employee {}", v("NUMERO"), v("EMPLEADO"));
  if (table == "CPT") return trf(lang, "concept {}", v("CONCEPTO"));
  if (table == "TNM") return trf(lang, "payroll type {}", v("TIPO_NOMINA"));
  if (table == "PAR") return trf(lang, "parameter {} of concept {}", v("NOMBRE"), v("CONCEPTO"));
  if (table == "ESSO") return trf(lang, "{} {} (table ESSO)", v("TABLA"), v("CLAVE"));
  if (table == "AGR") return trf(lang, "concept {} in group {}", v("CONCEPTO"), v("AGRUPACION"));
  if (table == "TIM") return trf(lang, "the row of class {} from {} UVT", v("CLASE"), v("DESDE"));
  if (table == "ACU")
    return trf(lang, "employee {}, concept {}, date {}", v("EMPLEADO"), v("CONCEPTO"), day("FECHA"));
  if (table == "AUS")
    return trf(lang, "the absence of employee {}, concept {} from {}", v("EMPLEADO"), v("CONCEPTO"),
               day("F_INICIO"));
  std::string s;
  for (std::size_t i = 0; i < names.size(); ++i)
    s += (i ? ", " : "") + names[i] + " " + shownNumber(values[i]);
  return s;
}

// A parameter text that the host's number conversion reads as written
// (blanks around, a sign, digits with an optional decimal point).
bool hostNumber(const std::string& text) {
  std::size_t i = text.find_first_not_of(' ');
  if (i == std::string::npos) return true;  // blank: the parameter's fallback
  std::size_t end = text.find_last_not_of(' ') + 1;
  if (text[i] == '+' || text[i] == '-') ++i;
  std::size_t digits = 0, points = 0;
  for (; i < end; ++i) {
    if (std::isdigit(static_cast<unsigned char>(text[i])))
      ++digits;
    else if (text[i] == '.' && ++points == 1)
      continue;
    else
      return false;
  }
  return digits > 0;
}

// "employee E1 is twice in the file, lines 4 and 9".
std::string repeated(const std::string& what, long count, long first, long last, const Lang& lang) {
  if (count == 2) return trf(lang, "{} is twice in the file, lines {} and {}", what, first, last);
  return trf(lang, "{} is {} times in the file, first on line {}, last on line {}", what, count,
             first, last);
}

class Importer {
 public:
  Importer(Connection& db, const ImportOptions& o, std::istream& in)
      : db_(db), o_(o), in_(in), pg_(db.backend() == "postgresql"), lang_(o.lang) {}

  ImportReport run();

 private:
  bool fatal(const std::string& text);
  void problem(const std::string& text, const std::string& hint = {});
  void rowProblem(const std::string& kind, long line, const std::string& text,
                  const std::string& hint = {}, bool exactKind = false);
  void sayRowProblems();
  char fileDecimalMark();
  bool readHeader(RecordReader& reader);
  bool stageRows(RecordReader& reader);
  bool workbookCell(const ColumnDef& c, CellKind kind, std::string& raw, std::string& why,
                    const std::string& cell);
  bool flush();
  bool stage(const std::string& ddl);
  bool indexStage();
  bool checkFile();
  std::vector<const ColumnDef*> payrollKey() const;
  bool storedPayrollKeys();
  bool store();
  void warnings();
  void parameterWarnings();
  std::unique_ptr<Cursor> query(const std::string& sql, const std::vector<Param>& params = {});
  bool exec(const std::string& sql, const std::vector<Param>& params = {}, long* changed = nullptr);
  std::string match(const ColumnDef& c, const std::string& stored, const std::string& staged,
                    bool nullSafe) const;
  std::string keyMatch(const std::string& stored, const std::string& staged) const;
  std::string columnList(const std::string& prefix) const;
  bool inFile(const ColumnDef* c) const {
    return std::find(cols_.begin(), cols_.end(), c) != cols_.end();
  }

  Connection& db_;
  const ImportOptions& o_;
  std::istream& in_;
  const bool pg_;
  const Lang lang_;
  const TableSchema* table_ = nullptr;
  TableRules rules_;
  FieldRules fields_;
  ImportReport r_;
  std::vector<const ColumnDef*> cols_;  // the file's columns, in its order
  std::vector<std::size_t> fieldOf_;     // the field of each of cols_ in a record
  std::size_t headerWidth_ = 0;          // fields the header names, left out ones too
  bool workbook_ = false;
  bool date1904_ = false;  // the workbook's day 0 is 1904-01-01
  std::string sheetHint_;  // a workbook read without --sheet that has the table's own sheet
  long numberCodes_ = 0;                 // codes that were number cells of a workbook
  std::string firstNumberCode_;
  std::vector<Param> batch_;
  int batchRows_ = 0;
  long staged_ = 0;
  std::set<int> months_;  // ACU: year * 12 + month - 1 of every FECHA
  std::set<std::string> hints_;
  // Problems of rows, one entry per distinct problem: its first text, the
  // lines it was found on (the first few) and how many.
  struct RowProblem {
    std::string text, hint;
    std::vector<long> lines;
    long count = 0;
  };
  std::vector<RowProblem> rowProblems_;
  std::map<std::string, std::size_t> rowProblemAt_;
  long trimmedCodes_ = 0;
  std::string firstTrimmed_;
};

bool Importer::fatal(const std::string& text) {
  r_.status = Status::error(text);
  return false;
}

void Importer::problem(const std::string& text, const std::string& hint) {
  ++r_.problemCount;
  if (r_.problems.size() < static_cast<std::size_t>(kMaxProblems)) r_.problems.push_back(text);
  if (!hint.empty()) hints_.insert(hint);
}

// The same problem on many rows (a column of amounts written one way, a file
// imported twice) is said once, with the number of lines and the first few.
// `kind` tells problems apart: the column and what was wrong, without the
// value (quoted) and without figures.
void Importer::rowProblem(const std::string& kind, long line, const std::string& text,
                          const std::string& hint, bool exactKind) {
  std::string key;
  bool inQuote = false;
  for (char c : kind) {
    if (exactKind) {
      key.push_back(c);
      continue;
    }
    if (c == '\'') inQuote = !inQuote;
    if (inQuote) continue;
    key.push_back(std::isdigit(static_cast<unsigned char>(c)) ? '#' : c);
  }
  auto [it, fresh] = rowProblemAt_.emplace(key, rowProblems_.size());
  if (fresh) rowProblems_.push_back({text, hint, {}, 0});
  RowProblem& p = rowProblems_[it->second];
  if (p.lines.size() < 6) p.lines.push_back(line);
  ++p.count;
}

void Importer::sayRowProblems() {
  for (const RowProblem& p : rowProblems_) {
    std::string text = p.text;
    if (p.count > 1) {
      std::string lines;
      for (std::size_t i = 1; i < p.lines.size() && i <= 5; ++i)
        lines += (lines.empty() ? "" : ", ") + std::to_string(p.lines[i]);
      if (p.count > 6) lines += ", ...";
      text += trnf(lang_, " (and {} more line like it: {})", " (and {} more lines like it: {})",
                   p.count - 1, p.count - 1, lines);
    }
    problem(text, p.hint);
  }
  rowProblems_.clear();
  rowProblemAt_.clear();
}

std::unique_ptr<Cursor> Importer::query(const std::string& sql, const std::vector<Param>& params) {
  Status st;
  std::unique_ptr<Cursor> cur = db_.select(sql, params, st);
  if (!cur) fatal(trf(lang_, "cannot check the file against {}: {}", table_->name, st.text));
  return cur;
}

bool Importer::exec(const std::string& sql, const std::vector<Param>& params, long* changed) {
  Status st = db_.execute(sql, params);
  if (!st.ok()) return fatal(trf(lang_, "cannot write {}: {}", table_->name, st.text));
  if (changed) *changed = static_cast<long>(std::max<long long>(0, db_.changes()));
  return true;
}

// Equality of a stored and a staged value as the host compares them: codes
// with trailing blanks ignored (staged codes carry none), parameter names
// also without regard to case.
std::string Importer::match(const ColumnDef& c, const std::string& stored,
                            const std::string& staged, bool nullSafe) const {
  std::string a = stored + "." + c.name, b = staged + "." + c.name;
  if (c.kind == ColumnKind::Code && c.width == 0) a = "RTRIM(" + a + ")";
  if (table_->name == "PAR" && c.name == "NOMBRE") {
    a = "UPPER(" + a + ")";
    b = "UPPER(" + b + ")";
  }
  if (!nullSafe) return a + " = " + b;
  return a + (pg_ ? " IS NOT DISTINCT FROM " : " IS ") + b;
}

std::string Importer::keyMatch(const std::string& stored, const std::string& staged) const {
  std::string s;
  for (const ColumnDef* k : rules_.key)
    s += (s.empty() ? "" : " AND ") + match(*k, stored, staged, false);
  return s;
}

std::string Importer::columnList(const std::string& prefix) const {
  std::string s;
  for (const ColumnDef* c : cols_) s += (s.empty() ? "" : ", ") + prefix + c->name;
  return s;
}

bool Importer::readHeader(RecordReader& reader) {
  CsvRecord header;
  std::string error;
  RecordReader::Next n = reader.next(header, error);
  if (n == RecordReader::Next::Error) return fatal(error);
  if (n == RecordReader::Next::End)
    return fatal(
        trf(lang_,
            "the file is empty: its first line must name the columns (srfs4 schema {} lists them)",
            table_->name));
  const int at = header.line;
  // Spreadsheets write empty columns after the last one: they name nothing.
  while (header.fields.size() > 1 && blank(header.fields.back())) header.fields.pop_back();
  headerWidth_ = header.fields.size();
  std::vector<std::string> left;
  for (std::size_t i = 0; i < header.fields.size(); ++i) {
    const std::string& raw = header.fields[i];
    unsigned char byte = 0;
    if (invalidUtf8At(raw, byte) > 0)
      return fatal(trf(lang_,
                       "line {}: the name of column {} is not UTF-8 text: import the file with "
                       "--encoding windows-1252 if a Windows program saved it",
                       at, i + 1));
    std::string name = raw;
    name.erase(0, name.find_first_not_of(' '));
    name.erase(name.find_last_not_of(' ') + 1);
    const ColumnDef* c = findColumn(*table_, name);
    if (!c && o_.ignoreColumns) {
      if (!blank(name)) left.push_back(quoted(name));
      continue;
    }
    if (!c)
      return fatal(trf(lang_,
                       "line {}: unknown column {} for table {}; its columns are {} (srfs4 schema "
                       "{} says what each holds; --ignore-columns leaves out the columns the "
                       "table does not have)",
                       at, quoted(name), table_->name, joinNames(*table_), table_->name) +
                   sheetHint_);
    if (c->kind == ColumnKind::Serial)
      return fatal(trf(lang_,
                       "line {}: column {} is assigned by the database and cannot be imported: "
                       "leave it out",
                       at, c->name));
    if (inFile(c)) return fatal(trf(lang_, "line {}: column {} appears twice", at, c->name));
    cols_.push_back(c);
    fieldOf_.push_back(i);
  }
  if (!left.empty()) {
    std::string names;
    for (const std::string& l : left) names += (names.empty() ? "" : ", ") + l;
    r_.notes.push_back(trnf(lang_, "note: the column {} is not one of {} and was left out",
                            "note: the columns {} are not ones of {} and were left out",
                            static_cast<long>(left.size()), names, table_->name));
  }
  if (cols_.empty())
    return fatal(trf(lang_, "line {}: no column of the file is one of table {}; its columns are {}",
                     at, table_->name, joinNames(*table_)) +
                 sheetHint_);
  for (const std::string& k : table_->required)
    if (!inFile(findColumn(*table_, k)))
      return fatal(trf(lang_,
                       "line {}: the key column {} of table {} is missing: every row needs it", at,
                       k, table_->name));
  return true;
}

// A workbook's number cell as the text its column reads: a date's serial
// as YYYY-MM-DD, a percentage as the figure it shows (0.1935 is 19.35), a
// number in a code or text column without a decimal point or exponent.
// False with `why` when the cell cannot be what its column holds.
bool Importer::workbookCell(const ColumnDef& c, CellKind kind, std::string& raw,
                            std::string& why, const std::string& cell) {
  if (kind == CellKind::Text) return true;
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(raw.c_str(), &end);
  if (end == raw.c_str() || *end != '\0' || !std::isfinite(v)) {
    why = trf(lang_, "{} is not a number", quoted(raw));
    return false;
  }
  char buf[64];
  if (c.kind == ColumnKind::Date) {
    if (kind != CellKind::Date) {
      why = trf(lang_,
                "{} is a number, not a date: give the column a date format in the spreadsheet "
                "(or write the dates as text YYYY-MM-DD)",
                quoted(raw));
      return false;
    }
    // Day 1 is 1900-01-01; the spreadsheet counts a 29 February 1900 that
    // never was, so from day 61 on the days start a day earlier. A workbook
    // of the 1904 system counts from 1904-01-01, day 0.
    const double whole = std::floor(v);
    if (date1904_ && whole == v && v >= 0 && v <= 2957003) {
      raw = isoDate(dayNumber(1904, 1, 1) + static_cast<int32_t>(whole));
      return true;
    }
    if (whole != v || v < 1 || v == 60 || v > 2958465) {
      why = whole != v ? trf(lang_, "{} holds a time of day besides the date", quoted(raw))
                       : trf(lang_, "{} is no day of the calendar", quoted(raw));
      return false;
    }
    const long serial = static_cast<long>(whole);
    raw = isoDate(dayNumber(1899, 12, serial < 61 ? 31 : 30) + static_cast<int32_t>(serial));
    return true;
  }
  if (c.kind == ColumnKind::Real || c.kind == ColumnKind::Integer) {
    if (kind == CellKind::Percent) {
      std::snprintf(buf, sizeof buf, "%.15g", v * 100);
      raw = buf;
    }
    return true;
  }
  // A code or a text typed into a number cell: the number as it shows.
  if (std::floor(v) == v && std::fabs(v) < 1e15)
    std::snprintf(buf, sizeof buf, "%.0f", v);
  else
    std::snprintf(buf, sizeof buf, "%.15g", v);
  raw = buf;
  if (c.kind == ColumnKind::Code && ++numberCodes_ == 1) firstNumberCode_ = cell + " = " + raw;
  return true;
}

bool Importer::flush() {
  if (batchRows_ == 0) return true;
  std::string row = "(?";
  for (std::size_t i = 0; i < cols_.size(); ++i) row += ", ?";
  row += ")";
  std::string sql =
      std::string("INSERT INTO ") + kStage + " (LINE, " + columnList("") + ") VALUES ";
  for (int i = 0; i < batchRows_; ++i) sql += (i ? ", " : "") + row;
  Status st = db_.execute(sql, batch_);
  batch_.clear();
  batchRows_ = 0;
  if (!st.ok()) return fatal(trf(lang_, "cannot stage the file's rows: {}", st.text));
  return true;
}

bool Importer::stageRows(RecordReader& reader) {
  // Rows go to the stage in batches: one statement (one round trip) for many.
  const int perBatch = std::max<int>(1, 400 / static_cast<int>(cols_.size() + 1));
  CsvRecord rec;
  std::string error;
  for (;;) {
    RecordReader::Next n = reader.next(rec, error);
    if (n == RecordReader::Next::Error) return fatal(error);
    if (n == RecordReader::Next::End) break;
    while (rec.fields.size() > headerWidth_ && blank(rec.fields.back())) rec.fields.pop_back();
    // A workbook's row has no cell where nothing was typed.
    if (workbook_ && rec.fields.size() < headerWidth_) {
      rec.fields.resize(headerWidth_);
      rec.kinds.resize(headerWidth_, CellKind::Text);
    }
    if (workbook_ && rec.fields.size() > headerWidth_) {
      rowProblem("beyond", rec.line,
                 trf(lang_, "row {}: cell {} holds {}, but the first row names no column above it",
                     rec.line, reader.where(rec, rec.fields.size() - 1),
                     quoted(rec.fields.back())));
      continue;
    }
    if (rec.fields.size() != headerWidth_) {
      const long n = static_cast<long>(rec.fields.size());
      rowProblem("fields " + std::to_string(n), rec.line, trnf(lang_, "line {}: {} field, but the header names {} columns",
                   "line {}: {} fields, but the header names {} columns", n, rec.line, n,
                   headerWidth_) +
              (rec.fields.size() > cols_.size() && r_.separator == ','
                   ? " " + tr(lang_,
                              "(a number with a decimal comma must be in quotes in a file "
                              "separated by commas)")
                   : std::string()), {}, true);
      continue;
    }
    bool good = true;
    const std::size_t start = batch_.size();
    batch_.push_back(Param::of(static_cast<long long>(rec.line)));
    for (std::size_t i = 0; i < cols_.size(); ++i) {
      const ColumnDef& c = *cols_[i];
      const std::size_t at = fieldOf_[i];
      std::string& raw = rec.fields[at];
      const std::string cell = reader.where(rec, at);
      const std::string where = cell.empty() ? trf(lang_, "line {}, column {}: ", rec.line, c.name)
                                             : trf(lang_, "cell {} (column {}): ", cell, c.name);
      unsigned char byte = 0;
      if (std::size_t pos = invalidUtf8At(raw, byte); pos > 0) {
        const std::string file = o_.fileName.empty() ? "FILE.csv" : o_.fileName;
        std::string converted = file.size() > 4 && file.compare(file.size() - 4, 4, ".csv") == 0
                                    ? file.substr(0, file.size() - 4) + "-utf8.csv"
                                    : file + ".utf8";
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X", byte);
        return fatal(where + trf(lang_,
                                 "the byte {} (character {}) is not UTF-8: the file is not UTF-8 "
                                 "text. A file saved by Excel or another Windows program is "
                                 "usually windows-1252: import it with --encoding windows-1252 (or "
                                 "convert it: iconv -f windows-1252 -t utf-8 {} > {})",
                                 hex, pos, file, converted));
      }
      std::string control;
      if (std::size_t pos = controlAt(raw, control, lang_); pos > 0) {
        rowProblem("control " + c.name, rec.line, where + trf(lang_,
                            "{} holds {} (character {}); texts may not hold control characters",
                            quoted(raw), control, pos));
        good = false;
        continue;
      }
      // Refused, not taken out: a mark inside a key makes another employee
      // of the same code, one in a name shows it otherwise than it is
      // stored, and a byte-order mark inside the file says it was put
      // together from several files (whose other header lines came in as
      // rows). The user sees where and puts the file right.
      std::string mark;
      if (std::size_t pos = invisibleMarkAt(raw, mark, lang_); pos > 0) {
        rowProblem("mark " + c.name, rec.line,
                   where + trf(lang_,
                               "{} holds {} (character {}); texts may not hold byte-order marks "
                               "or direction controls, which do not show",
                               quoted(invisibleMarksShown(raw)), mark, pos));
        good = false;
        continue;
      }
      Param p;
      std::string expected;
      bool trimmed = false;
      FieldRules rules = fields_;
      if (workbook_) {
        const CellKind kind = at < rec.kinds.size() ? rec.kinds[at] : CellKind::Text;
        std::string why;
        if (!workbookCell(c, kind, raw, why, cell)) {
          rowProblem("cell " + c.name + " " + why, rec.line, where + why);
          good = false;
          continue;
        }
        // A number cell is written with a point; a number typed as text
        // is read by its own marks.
        rules.decimalMark = kind == CellKind::Text ? 0 : '.';
      }
      const bool required = std::find(table_->required.begin(), table_->required.end(), c.name) !=
                            table_->required.end();
      if (!convertField(c, required, rules, raw, p, expected, trimmed)) {
        const bool empty = required && blank(raw);  // `expected` then says it is empty
        rowProblem("value " + c.name + " " + expected, rec.line,
                   where + (empty ? expected : quoted(raw) + " " + expected));
        good = false;
        continue;
      }
      if (trimmed && ++trimmedCodes_ == 1) firstTrimmed_ = where + quoted(raw);
      if (table_->name == "ACU" && c.name == "FECHA" && p.kind == Param::Kind::Text) {
        std::optional<int32_t> day = parseIsoDate(p.text);
        if (day && *day > 0) months_.insert(yearOf(*day) * 12 + monthOf(*day) - 1);
      }
      batch_.push_back(std::move(p));
    }
    if (!good) {
      batch_.resize(start);
      continue;
    }
    ++staged_;
    if (++batchRows_ >= perBatch && !flush()) return false;
  }
  sayRowProblems();
  return flush();
}

bool Importer::stage(const std::string& ddl) {
  Status st = db_.execute(ddl);
  if (st.ok()) return true;
  return fatal(pg_ ? trf(lang_,
                         "cannot create the import's temporary table: {} (the role needs the "
                         "TEMPORARY privilege on the database)",
                         st.text)
                   : trf(lang_, "cannot create the import's temporary table: {}", st.text));
}

// The checks and writes look staged rows up by their key, once for every
// stored row of the table: an index keeps that from growing with both.
bool Importer::indexStage() {
  if (rules_.key.empty()) return true;
  std::string cols;
  for (const ColumnDef* k : rules_.key) cols += (cols.empty() ? "" : ", ") + k->name;
  return exec(std::string("CREATE INDEX ") + (pg_ ? "" : "temp.") + kStage + "_KEY ON " + kStage +
              " (" + cols + ")");
}

bool Importer::checkFile() {
  const std::string& t = table_->name;
  const std::string stage = kStage;
  if (rules_.oneRow) {
    if (staged_ > 1) {
      auto cur = query("SELECT LINE FROM " + stage + " ORDER BY LINE");
      if (!cur) return false;
      std::vector<std::string> lines;
      Status st;
      while (cur->next(st) && lines.size() < 3) lines.push_back(cur->text(0));
      problem(trf(lang_,
                  "{} holds one row (the run reads only the first), but the file has {} rows "
                  "(lines {}, {}{}): keep the one row that should be used",
                  t, staged_, lines[0], lines[1], staged_ > 2 ? ", ..." : ""));
    }
    if (o_.mode == ImportMode::Add) {
      auto cur = query("SELECT COUNT(*) FROM " + t);
      if (!cur) return false;
      Status st;
      if (cur->next(st) && cur->real(0) > 0)
        problem(trf(lang_, "{} already holds its row (the run reads only the first row)", t),
                tr(lang_,
                   "import the file with --mode update to change the stored row's values, "
                   "or --mode replace to put the file's row in its place"));
    }
    return true;
  }
  if (rules_.log) return true;

  // Parameter names compare without regard to case; the message shows the
  // name as the file first writes it.
  std::string keys, shownKeys;
  for (const ColumnDef* k : rules_.key) {
    const bool anyCase = t == "PAR" && k->name == "NOMBRE";
    keys += (keys.empty() ? "" : ", ") + (anyCase ? "UPPER(I." + k->name + ")" : "I." + k->name);
    shownKeys +=
        (shownKeys.empty() ? "" : ", ") + (anyCase ? "MIN(I." + k->name + ")" : "I." + k->name);
  }
  std::vector<std::string> names;
  for (const ColumnDef* k : rules_.key) names.push_back(k->name);
  auto values = [&](Cursor& cur, int from, int n) {
    std::vector<std::string> v;
    for (int i = 0; i < n; ++i) v.push_back(cur.text(from + i));
    return v;
  };
  const int nk = static_cast<int>(rules_.key.size());
  Status st;

  // A key repeated in the file: refused where a key names one row, and in
  // update mode (the stored rows to replace must be named once).
  if (rules_.uniqueKey || (o_.mode == ImportMode::Update && t != "EMR")) {
    std::string sql = "SELECT " + shownKeys + ", COUNT(*), MIN(I.LINE), MAX(I.LINE) FROM " + stage +
                      " I GROUP BY " + keys + " HAVING COUNT(*) > 1 ORDER BY MIN(I.LINE)";
    auto cur = query(sql);
    if (!cur) return false;
    while (cur->next(st)) {
      problem(repeated(describeKey(t, names, values(*cur, 0, nk), lang_),
                       static_cast<long>(cur->real(nk)), static_cast<long>(cur->real(nk + 1)),
                       static_cast<long>(cur->real(nk + 2)), lang_));
    }
    if (!st.ok()) return fatal(trf(lang_, "cannot check the file: {}", st.text));
  } else if (rules_.payroll && !o_.allowDuplicates) {
    // Payroll rows of one key are one payment: the key twice in the file
    // (the same row, or a correction beside the first figure) would count
    // its amount twice.
    const std::vector<const ColumnDef*> pk = payrollKey();
    std::string group, shown;
    std::vector<std::string> pkNames;
    for (const ColumnDef* c : pk) {
      group += (group.empty() ? "I." : ", I.") + c->name;
      pkNames.push_back(c->name);
    }
    auto cur = query("SELECT " + group + ", COUNT(*), MIN(I.LINE), MAX(I.LINE) FROM " + stage +
                     " I GROUP BY " + group + " HAVING COUNT(*) > 1 ORDER BY MIN(I.LINE)");
    if (!cur) return false;
    const int np = static_cast<int>(pk.size());
    while (cur->next(st))
      problem(repeated(describeKey(t, pkNames, values(*cur, 0, np), lang_),
                       static_cast<long>(cur->real(np)), static_cast<long>(cur->real(np + 1)),
                       static_cast<long>(cur->real(np + 2)), lang_),
              tr(lang_,
                 "payroll rows of one key are one payment, and a key repeated counts its "
                 "amount twice: keep one row of each, or import with --allow-duplicates when "
                 "they are really paid twice"));
    if (!st.ok()) return fatal(trf(lang_, "cannot check the file: {}", st.text));
  }

  if (o_.mode != ImportMode::Add) return true;
  if (rules_.payroll && !o_.allowDuplicates) return storedPayrollKeys();
  // Rows already stored with a key of the file: refused, the database would
  // refuse them too.
  std::string cond;
  if (rules_.uniqueKey) {
    cond = keyMatch(t, "I");
  } else {
    return true;
  }
  std::string keyCols;
  for (const ColumnDef* k : rules_.key) keyCols += ", I." + k->name;
  auto cur = query("SELECT I.LINE" + keyCols + " FROM " + stage +
                   " I WHERE EXISTS (SELECT 1 FROM " + t + " WHERE " + cond + ") ORDER BY I.LINE");
  if (!cur) return false;
  while (cur->next(st)) {
    const std::string desc = describeKey(t, names, values(*cur, 1, nk), lang_);
    rowProblem("stored key", textToLong(cur->text(0)),
               trf(lang_, "line {}: {} is already in {}", cur->text(0), desc, t),
            tr(lang_,
               "import with --mode update to change the stored rows (or --mode replace "
               "to load the whole table again)"));
  }
  if (!st.ok()) return fatal(trf(lang_, "cannot check the file: {}", st.text));
  return true;
}

std::vector<const ColumnDef*> Importer::payrollKey() const {
  std::vector<const ColumnDef*> k = rules_.key;
  // An employee has several periods of service: a period is its start.
  if (table_->name == "EMR") {
    const ColumnDef* start = findColumn(*table_, "F_ANTIGUEDAD");
    if (inFile(start)) k.push_back(start);
  }
  return k;
}

// Payroll rows in add mode whose key is stored already: the very same row
// (the file imported twice) or another figure for the same payment (a
// correction); either would be counted beside the stored one.
bool Importer::storedPayrollKeys() {
  const std::string& t = table_->name;
  const std::vector<const ColumnDef*> pk = payrollKey();
  // EMR without the start of the period has no key to tell periods apart:
  // only a row identical to a stored one is refused.
  const bool identicalOnly = t == "EMR" && pk.size() == rules_.key.size();
  std::string on, keyCols, others, same;
  std::vector<std::string> pkNames;
  std::vector<const ColumnDef*> rest;
  for (const ColumnDef* c : pk) {
    on += (on.empty() ? "" : " AND ") + match(*c, "S", "I", c->name == "F_ANTIGUEDAD");
    keyCols += ", I." + c->name;
    pkNames.push_back(c->name);
  }
  for (const ColumnDef* c : cols_) {
    if (std::find(pk.begin(), pk.end(), c) != pk.end()) continue;
    rest.push_back(c);
    others += ", I." + c->name + ", S." + c->name;
    same += (same.empty() ? "" : " AND ") + match(*c, "S", "I", true);
    if (identicalOnly) on += " AND " + match(*c, "S", "I", true);
  }
  if (same.empty()) same = "1 = 1";
  auto cur = query("SELECT I.LINE, CASE WHEN " + same + " THEN 1 ELSE 0 END" + keyCols + others +
                   " FROM " + std::string(kStage) + " I JOIN " + t + " S ON " + on +
                   " ORDER BY I.LINE");
  if (!cur) return false;
  Status st;
  const int np = static_cast<int>(pk.size());
  std::string lastLine;
  while (cur->next(st)) {
    const std::string line = cur->text(0);
    if (line == lastLine) continue;  // a key stored twice already: said once
    lastLine = line;
    std::vector<std::string> key;
    for (int i = 0; i < np; ++i) key.push_back(cur->text(2 + i));
    const std::string desc = describeKey(t, pkNames, key, lang_);
    if (cur->real(1) != 0) {
      rowProblem("same row", textToLong(line),
                 trf(lang_, "line {}: the same row is already in {} ({})", line, t, desc),
              t == "ACU" ? tr(lang_,
                              "importing a payroll file twice counts its amounts twice: "
                              "use --mode replace to load the months of the file again, "
                              "or --allow-duplicates when the rows are really paid twice")
                         : tr(lang_,
                              "use --mode update to replace the stored rows, or "
                              "--allow-duplicates when the rows are really meant twice"));
      continue;
    }
    std::string stored, given;
    for (std::size_t i = 0; i < rest.size(); ++i) {
      const int at = 2 + np + 2 * static_cast<int>(i);
      const std::string file = shownNumber(clip(cur->text(at)));
      const std::string kept = shownNumber(clip(cur->text(at + 1)));
      if (file == kept) continue;
      // The two values as the reader writes figures (to the cent, or to
      // four places where the cents alone would not tell them apart) and dates.
      auto said = [&](const std::string& value, bool fine) {
        if (value.empty()) return std::string("-");
        if (rest[i]->kind == ColumnKind::Date) return localDateOfIso(lang_, value);
        if (rest[i]->kind == ColumnKind::Real || rest[i]->kind == ColumnKind::Integer)
          if (std::optional<Decimal> d = Decimal::parse(value))
            return fine ? localNumber(lang_, *d, 4) : localFigure(lang_, *d);
        return value;
      };
      const bool fine = said(kept, false) == said(file, false);
      stored += (stored.empty() ? "" : ", ") + rest[i]->name + " " + said(kept, fine);
      given += (given.empty() ? "" : ", ") + rest[i]->name + " " + said(file, fine);
    }
    rowProblem("stored payroll key", textToLong(line),
               trf(lang_, "line {}: {} is already in {} with {}; the file gives {}", line, desc, t,
                   stored, given),
            tr(lang_,
               "a payroll row whose key is stored is a correction or a second payment: import "
               "with --mode update to replace the stored rows by the file's, or "
               "--allow-duplicates to add the file's rows as further payments"));
  }
  if (!st.ok()) return fatal(trf(lang_, "cannot check the file: {}", st.text));
  return true;
}

bool Importer::store() {
  const std::string& t = table_->name;
  const std::string stage = kStage;
  const std::string insertAll = "INSERT INTO " + t + " (" + columnList("") + ") SELECT " +
                                columnList("I.") + " FROM " + stage + " I";
  long n = 0;
  if (o_.mode == ImportMode::Replace) {
    if (staged_ == 0 && t != "ACU")
      return fatal(trf(
          lang_, "the file has no rows: --mode replace would empty {}; nothing was changed", t));
    if (t == "ACU") {
      // Only the months the file covers: a monthly payroll file loads its
      // months again without touching the others.
      for (int m : months_) {
        const int32_t first = dayNumber(m / 12, m % 12 + 1, 1);
        const int32_t last =
            m % 12 == 11 ? dayNumber(m / 12 + 1, 1, 1) - 1 : dayNumber(m / 12, m % 12 + 2, 1) - 1;
        if (!exec("DELETE FROM ACU WHERE FECHA >= ? AND FECHA <= ?",
                  {Param::of(isoDate(first)), Param::of(isoDate(last))}, &n))
          return false;
        r_.removed += n;
      }
    } else {
      if (!exec("DELETE FROM " + t, {}, &n)) return false;
      r_.removed = n;
    }
    if (!exec(insertAll + " ORDER BY I.LINE", {}, &n)) return false;
    r_.added = n;
    return true;
  }
  if (o_.mode == ImportMode::Update) {
    if (rules_.oneRow) {
      auto cur = query("SELECT COUNT(*) FROM " + t);
      Status st;
      if (!cur || !cur->next(st)) return fatal(trf(lang_, "cannot read {}: {}", t, st.text));
      if (cur->real(0) > 0) {
        std::string set;
        for (const ColumnDef* c : cols_)
          set += (set.empty() ? "" : ", ") + c->name + " = (SELECT I." + c->name + " FROM " +
                 stage + " I)";
        if (!exec("UPDATE " + t + " SET " + set, {}, &n)) return false;
        r_.updated = n;
        return true;
      }
    } else if (rules_.uniqueKey) {
      // The columns the file names change; the others keep their values.
      std::string set;
      for (const ColumnDef* c : cols_) {
        if (std::find(rules_.key.begin(), rules_.key.end(), c) != rules_.key.end()) continue;
        set += (set.empty() ? "" : ", ") + c->name + " = (SELECT I." + c->name + " FROM " + stage +
               " I WHERE " + keyMatch(t, "I") + ")";
      }
      if (!set.empty()) {
        if (!exec("UPDATE " + t + " SET " + set + " WHERE EXISTS (SELECT 1 FROM " + stage +
                      " I WHERE " + keyMatch(t, "I") + ")",
                  {}, &n))
          return false;
        r_.updated = n;
      } else {
        auto cur = query("SELECT COUNT(*) FROM " + stage + " I WHERE EXISTS (SELECT 1 FROM " + t +
                         " WHERE " + keyMatch(t, "I") + ")");
        Status st;
        if (!cur || !cur->next(st)) return fatal(trf(lang_, "cannot read {}: {}", t, st.text));
        r_.updated = static_cast<long>(cur->real(0));
      }
      if (!exec(insertAll + " WHERE NOT EXISTS (SELECT 1 FROM " + t + " WHERE " + keyMatch(t, "I") +
                    ") ORDER BY I.LINE",
                {}, &n))
        return false;
      r_.added = n;
      return true;
    } else if (!rules_.log) {
      // Payroll rows: the stored rows with a key of the file give way to the
      // file's (EMR: every period of the file's employees).
      if (!exec("DELETE FROM " + t + " WHERE EXISTS (SELECT 1 FROM " + stage + " I WHERE " +
                    keyMatch(t, "I") + ")",
                {}, &n))
        return false;
      r_.removed = n;
    }
  }
  if (!exec(insertAll + " ORDER BY I.LINE", {}, &n)) return false;
  r_.added = n;
  return true;
}

// Parameter rows whose name the procedure never reads, or whose number is
// not one: stored as the file has them (the configuration check lists them
// with their fix), said here at once.
void Importer::parameterWarnings() {
  Status st;
  auto cur = db_.select(std::string("SELECT LINE, NOMBRE, ") +
                            (inFile(findColumn(*table_, "VALOR")) ? "VALOR" : "''") + " FROM " +
                            kStage + " ORDER BY LINE",
                        {}, st);
  long shown = 0, more = 0;
  auto note = [&](const std::string& text) {
    if (++shown <= 10)
      r_.notes.push_back(trf(lang_, "warning: {}", text));
    else
      ++more;
  };
  while (cur && cur->next(st)) {
    const std::string line = cur->text(0);
    const std::string name = cur->text(1), value = cur->text(2);
    const ParameterInfo* p = findParameter(name);
    if (!p) {
      note(trf(lang_,
               "line {}: the procedure reads no parameter named {} (srfs4 check suggests the "
               "nearest name)",
               line, quoted(name)));
      continue;
    }
    const bool numeric = p->type != ParameterType::Text;
    std::optional<int32_t> day = parseIsoDate(clip(value));
    if (numeric && !hostNumber(value) && !(p->type == ParameterType::Long && day && *day > 0))
      note(trf(lang_, "line {}: {} = {} is not a number: the run reads it as 0", line, p->name,
               quoted(value)));
    const std::string kept = clip(value);
    if (!numeric && p->width > 0 && clip(fixed(kept, static_cast<std::size_t>(p->width))) != kept)
      note(trnf(lang_,
                "line {}: {} = {} is longer than the {} character the run reads: it reads {}",
                "line {}: {} = {} is longer than the {} characters the run reads: it reads {}",
                p->width, line, p->name, quoted(value), p->width,
                quoted(clip(fixed(kept, static_cast<std::size_t>(p->width))))));
  }
  if (more > 0) r_.notes.push_back(trf(lang_, "warning: ... and {} more", more));
}

void Importer::warnings() {
  if (table_->name == "PAR" && inFile(findColumn(*table_, "NOMBRE"))) parameterWarnings();
  if (numberCodes_ > 0)
    r_.notes.push_back(trnf(lang_,
                            "note: {} code was a number cell of the workbook (first: {}): a code "
                            "written as a number loses the zeros in front of it (001 becomes "
                            "1); give code columns the text format",
                            "note: {} codes were number cells of the workbook (first: {}): a "
                            "code written as a number loses the zeros in front of it (001 "
                            "becomes 1); give code columns the text format",
                            numberCodes_, numberCodes_, firstNumberCode_));
  if (trimmedCodes_ > 0)
    r_.notes.push_back(trnf(lang_,
                            "note: {} code had blanks around them and was stored without them "
                            "(first: {})",
                            "note: {} codes had blanks around them and were stored without them "
                            "(first: {})",
                            trimmedCodes_, trimmedCodes_, firstTrimmed_));
  // Rows of employees the run will never select.
  if (table_->name != "EMP" && findColumn(*table_, "EMPLEADO") &&
      inFile(findColumn(*table_, "EMPLEADO"))) {
    Status st;
    auto cur = db_.select("SELECT DISTINCT I.EMPLEADO FROM " + std::string(kStage) +
                              " I WHERE NOT EXISTS (SELECT 1 FROM EMP WHERE EMP.EMPLEADO = "
                              "I.EMPLEADO) ORDER BY 1",
                          {}, st);
    std::vector<std::string> missing;
    long count = 0;
    while (cur && cur->next(st))
      if (++count <= 5) missing.push_back(clip(cur->text(0)));
    if (count > 0) {
      std::string list;
      for (const std::string& m : missing) list += (list.empty() ? "" : ", ") + m;
      r_.notes.push_back(trnf(lang_,
                              "warning: {} employee of the file is not in EMP ({}): its rows are "
                              "stored, but a run only calculates the employees of EMP; import "
                              "EMP first or check the code",
                              "warning: {} employees of the file are not in EMP ({}): their rows "
                              "are stored, but a run only calculates the employees of EMP; import "
                              "EMP first or check the codes",
                              count, count, list + (count > 5 ? ", ..." : "")));
    }
  }
}

// The decimal mark of the file's numbers: by its separator (';' files are
// written with a decimal comma, ',' files with a point); in a file separated
// otherwise (tabs, as Excel's "Unicode text" writes), by the first number
// whose marks say it ("1.234.567", "12,5"). The file is read that far and
// then again from its start; 0 when nothing says it (or the stream cannot
// be read twice): each number is then read by its own marks.
char Importer::fileDecimalMark() {
  const std::streampos start = in_.tellg();
  if (start == std::streampos(-1)) return 0;
  char mark = 0;
  {
    ImportSource source(in_);
    std::string error;
    CsvReader reader([&](std::string& out, std::string& e) { return source.read(out, e); }, lang_);
    CsvRecord rec;
    if (source.open(o_.encoding, lang_, error) && reader.detectSeparator(error)) {
      if (reader.separator() == ';')
        mark = ',';
      else if (reader.separator() == ',')
        mark = '.';
      else if (reader.next(rec, error) == CsvReader::Next::Record) {
        std::vector<bool> numeric;
        for (const std::string& name : rec.fields) {
          const std::size_t a = name.find_first_not_of(' ');
          const ColumnDef* c =
              a == std::string::npos ? nullptr : findColumn(*table_, clip(name.substr(a)));
          numeric.push_back(c && (c->kind == ColumnKind::Real || c->kind == ColumnKind::Integer));
        }
        while (mark == 0 && reader.next(rec, error) == CsvReader::Next::Record)
          for (std::size_t i = 0; i < rec.fields.size() && i < numeric.size() && mark == 0; ++i)
            if (numeric[i]) {
              const char m = decimalMarkOf(rec.fields[i]);
              if (m == ',' || m == '.') mark = m;
            }
      }
    }
  }
  in_.clear();
  in_.seekg(start);
  return mark;
}

ImportReport Importer::run() {
  table_ =
      findTable(clip(o_.table.substr(std::min(o_.table.find_first_not_of(' '), o_.table.size()))));
  if (!table_) {
    std::string names;
    for (const TableSchema& s : hostSchema()) names += (names.empty() ? "" : ", ") + s.name;
    fatal(trf(lang_, "unknown table '{}'; the host tables are {}", o_.table, names));
    return r_;
  }
  rules_ = rulesOf(*table_);
  if (rules_.log && o_.mode != ImportMode::Add) {
    fatal(trf(lang_, "{} is a log table: rows can only be added to it (--mode add)", table_->name));
    return r_;
  }
  if (!knownDateFormat(o_.dateFormat)) {
    fatal(trf(lang_,
              "unknown date format '{}': use yyyy-mm-dd, dd/mm/yyyy, mm/dd/yyyy or dd-mm-yyyy",
              o_.dateFormat));
    return r_;
  }
  // A workbook, another kind of file, or text: the first bytes say.
  std::string head(8, '\0');
  const std::streampos start = in_.tellg();
  if (start != std::streampos(-1)) {
    in_.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(std::max<std::streamsize>(0, in_.gcount())));
    in_.clear();
    in_.seekg(start);
  } else {
    head.clear();
  }
  std::string error;
  if (const std::string kind = otherFileKind(head, lang_); !kind.empty()) {
    fatal(trf(lang_, "the file is {}", kind));
    return r_;
  }
  workbook_ = looksLikeZip(head);
  fields_.lang = &lang_;
  ImportSource source(in_);
  CsvReader csv([&](std::string& out, std::string& e) { return source.read(out, e); }, lang_);
  WorkbookReader book(lang_);
  RecordReader* reader = &csv;
  if (workbook_) {
    std::string bytes((std::istreambuf_iterator<char>(in_)), std::istreambuf_iterator<char>());
    if (!book.open(std::move(bytes), o_.sheet, error)) {
      fatal(error);
      return r_;
    }
    reader = &book;
    r_.sheet = book.sheetName();
    // A workbook of one sheet per table (srfs4 template --xlsx) read without
    // --sheet: its first sheet is seldom the table's.
    if (o_.sheet.empty()) {
      const std::string own = book.sheetNamed(table_->name);
      if (!own.empty() && own != book.sheetName())
        sheetHint_ = trf(lang_, " (this is sheet {}, the first one; the workbook has a sheet {}: "
                                "import it with --sheet {})",
                         book.sheetName(), own, own);
    }
    date1904_ = book.date1904();
    fields_.decimalMark = '.';
  } else {
    if (!o_.sheet.empty()) {
      fatal(tr(lang_, "--sheet names a sheet of a workbook, but the file is a CSV text"));
      return r_;
    }
    const char sniffed = o_.decimalMark ? o_.decimalMark : fileDecimalMark();
    if (!source.open(o_.encoding, lang_, error) || !csv.detectSeparator(error)) {
      fatal(error);
      return r_;
    }
    r_.separator = csv.separator();
    fields_.decimalMark = o_.decimalMark ? o_.decimalMark : sniffed;
  }
  fields_.dateFormat = o_.dateFormat == "yyyy-mm-dd" ? std::string() : o_.dateFormat;
  if (!readHeader(*reader)) return r_;

  Status st = db_.begin();
  if (!st.ok()) {
    fatal(trf(lang_, "cannot start writing {}: {}", table_->name, st.text));
    return r_;
  }
  std::string ddl = std::string("CREATE TEMP TABLE ") + kStage + " (LINE INTEGER";
  for (const ColumnDef* c : cols_) ddl += ", " + c->name + " " + columnType(db_.backend(), *c);
  ddl += pg_ ? ") ON COMMIT DROP" : ")";
  bool ok = exec(std::string("DROP TABLE IF EXISTS ") + (pg_ ? "pg_temp." : "temp.") + kStage) &&
            stage(ddl) && stageRows(*reader) && indexStage() && checkFile();
  sayRowProblems();
  if (ok && r_.problemCount == 0) {
    ok = store();
    if (ok) warnings();
    ok = ok && exec(std::string("DROP TABLE ") + (pg_ ? "pg_temp." : "temp.") + kStage);
    if (ok) {
      st = db_.commit();
      if (!st.ok()) {
        db_.rollback();
        fatal(trf(lang_, "cannot store the rows in {}: {}", table_->name, st.text));
        r_.status.text += tr(lang_, "; nothing was imported");
        return r_;
      }
      r_.rows = staged_;
      return r_;
    }
  }
  db_.rollback();
  if (!ok) {
    r_.status.text += tr(lang_, "; nothing was imported");
    return r_;
  }
  // One problem is said in one line; more are counted here and listed apart.
  std::string summary =
      r_.problemCount == 1
          ? r_.problems.front() + tr(lang_, "; nothing was imported")
          : trnf(lang_, "{} problem in the file, nothing was imported",
                 "{} problems in the file, nothing was imported", r_.problemCount, r_.problemCount);
  for (const std::string& h : hints_) summary += "; " + h;
  r_.status = Status::error(summary);
  return r_;
}

}  // namespace

ImportReport importStream(Connection& db, const ImportOptions& options, std::istream& in) {
  Importer importer(db, options, in);
  return importer.run();
}

Status importCsv(Connection& db, const std::string& table, const std::string& text, long& rows) {
  ImportOptions o;
  o.table = table;
  std::istringstream in(text);
  ImportReport r = importStream(db, o, in);
  rows = r.rows;
  if (r.status.ok()) return r.status;
  std::string all = r.status.text;
  for (const std::string& p : r.problems) all += "\n" + p;
  return Status::error(all);
}

}  // namespace srfs4::app
