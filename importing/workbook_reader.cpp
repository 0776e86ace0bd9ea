// An .xlsx workbook's sheet read row by row: the workbook part names the
// sheets, its relations say which part holds each; the shared strings and
// the cell formats (which numbers are dates or percentages) are read whole,
// the sheet itself is parsed as libzip unpacks it, so that memory holds a
// piece of the sheet and the rows parsed from it, not the whole sheet.
#include "importing/workbook_reader.h"

#include <expat.h>
#include <zip.h>

#include <cstring>
#include <deque>
#include <functional>
#include <map>

#include "core/text.h"

namespace srfs4::app {
namespace {

// Size of the stack buffers that readPart and next unpack into; one piece may complete many rows
// or none.
constexpr std::size_t kPiece = 64 * 1024;
// A cell longer than any column holds is a broken file; so is a sheet wider
// than Excel's 16,384 columns.
constexpr std::size_t kMaxCell = 1 << 20;
constexpr std::size_t kMaxColumns = 16384;

// The part's name inside the zip file, from a relation's target (relative to
// xl/, or absolute from the root).
std::string partName(const std::string& target) {
  // Names inside the zip have no leading slash, so "/xl/worksheets/sheet1.xml" becomes
  // "xl/worksheets/sheet1.xml".
  if (!target.empty() && target[0] == '/') return target.substr(1);
  std::string t = target;
  std::string base = "xl/";
  // The first "../" leaves xl/, so the base is dropped: "../data/s.xml" gives "data/s.xml", while
  // "worksheets/s.xml" gives "xl/worksheets/s.xml". Further "../" are only removed, as nothing
  // lies above the root.
  while (t.compare(0, 3, "../") == 0) {
    t.erase(0, 3);
    base.clear();
  }
  return base + t;
}

// A local name without its namespace prefix ("x:c" is "c").
std::string localName(const XML_Char* name) {
  const char* colon = std::strrchr(name, ':');
  return colon ? colon + 1 : name;
}

// Expat passes attributes as name, value, name, value, ended by a null. Prefixes are ignored, so
// "id" finds "r:id", but case counts: "Id" and "id" differ. An absent attribute and an empty one
// both give "".
std::string attribute(const XML_Char** atts, const char* name) {
  for (int i = 0; atts[i]; i += 2)
    if (localName(atts[i]) == name) return atts[i + 1];
  return {};
}

// Column index (0-based) of a cell reference ("B17" is 1); -1 when it has none.
long columnOf(const std::string& ref) {
  long col = 0;
  std::size_t i = 0;
  // The letters are digits from 1 to 26 in base 26: for "AB12", A gives 1, B gives 1 * 26 + 2 =
  // 28, and the final subtraction makes it index 27. The first character that is no capital letter
  // ends the loop.
  for (; i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z'; ++i) col = col * 26 + (ref[i] - 'A' + 1);
  return i == 0 ? -1 : col - 1;
}

// Whether a number format shows dates: the built-in date formats, or a
// format code with a day or a year in it (outside quoted text and [..]).
bool dateFormat(int id, const std::string& code) {
  // Built-in formats are known by their id alone, because the caller passes an empty code when the
  // workbook declares none for the id.
  if ((id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 36) || (id >= 50 && id <= 58))
    return true;
  bool quoted = false, bracket = false;
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    // A backslash makes the next character literal, so both are skipped: the d in "0\d" does not
    // make a date.
    if (c == '\\') {
      ++i;
      continue;
    }
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    // Colours and conditions stand in brackets; without this the d of "[Red]0" would turn a plain
    // number into a date.
    if (c == '[') bracket = true;
    if (c == ']') bracket = false;
    if (bracket) continue;
    // Hours, minutes and months do not decide, so "h:mm" is not a date here.
    if (c == 'd' || c == 'D' || c == 'y' || c == 'Y') return true;
  }
  return false;
}

bool percentFormat(int id, const std::string& code) {
  // The caller asks this only after dateFormat has said no, so a code that fits both counts as a
  // date.
  return id == 9 || id == 10 || code.find('%') != std::string::npos;
}

}  // namespace

// A zip file open over the workbook's bytes.
struct WorkbookReader::State {
  // The zip source reads straight from this buffer without a copy, so it must stay unchanged for
  // as long as `zip` is open.
  std::string bytes;
  zip_t* zip = nullptr;
  zip_file_t* sheet = nullptr;
  XML_Parser parser = nullptr;

  // A text cell refers to its string by position, so the order and the number of entries must
  // match the part exactly.
  std::vector<std::string> shared;  // the shared strings
  std::vector<CellKind> formats;    // by cell format (the s attribute)

  // The sheet's parse: the rows completed, the row and cell being read.
  std::deque<CsvRecord> rows;
  CsvRecord row;
  long nextRow = 1;
  long nextColumn = 0;
  bool inCell = false, inValue = false, inInline = false, inPhonetic = false;
  std::string cellType, value;
  long cellColumn = 0;
  CellKind cellKind = CellKind::Text;
  bool ended = false;
  // Set by onText before it stops the parser, so that next can tell that stop from malformed XML.
  std::string failure;  // what went wrong while parsing

  // The sheet's handle belongs to the archive and so is closed before it. Each pointer may still
  // be null when open failed early or was never called. The archive is only read, so it is
  // discarded rather than written back.
  ~State() {
    if (parser) XML_ParserFree(parser);
    if (sheet) zip_fclose(sheet);
    if (zip) zip_discard(zip);
  }

  // The whole of a part ("" and false when it is not there).
  bool readPart(const std::string& name, std::string& out) {
    out.clear();
    zip_file_t* f = zip_fopen(zip, name.c_str(), 0);
    if (!f) return false;
    char buf[kPiece];
    zip_int64_t n = 0;
    while ((n = zip_fread(f, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    zip_fclose(f);
    // zip_fread gives 0 at the end of the part and a negative number on failure; in that case
    // `out` keeps what was unpacked so far.
    return n == 0;
  }

  // Turns the text gathered since the cell's start into a field of `row`, according to the cell's
  // type. Only a cell without one of the listed types takes its kind from its format; the others
  // are Text.
  void endCell() {
    std::string text;
    CellKind kind = CellKind::Text;
    if (cellType == "s") {
      const long i = textToLong(value);
      // An index outside the shared strings gives an empty text, not an error.
      text = i >= 0 && static_cast<std::size_t>(i) < shared.size() ? shared[static_cast<std::size_t>(i)]
                                                                     : std::string();
    } else if (cellType == "inlineStr" || cellType == "str" || cellType == "e") {
      text = value;  // an error cell keeps its name ("#VALUE!"): the import refuses it
    } else if (cellType == "b") {
      text = value == "1" ? "1" : "0";
    } else if (cellType == "d") {
      // A time after the date is cut off: "2024-03-05T00:00:00" becomes "2024-03-05".
      text = value.substr(0, 10);  // an ISO 8601 date
    } else {
      text = value;
      // A cell that has a format but no value stays Text, so an empty field is not taken for a
      // number or a date.
      kind = value.empty() ? CellKind::Text : cellKind;
    }
    // The last column kept is XFD, index 16383; a cell beyond it is left out of the record.
    if (cellColumn >= 0 && static_cast<std::size_t>(cellColumn) < kMaxColumns) {
      const std::size_t c = static_cast<std::size_t>(cellColumn);
      // Sheets leave out empty cells, so the row grows to the column met: A1 followed by D1 gives
      // four fields, with B and C empty. `fields` and `kinds` must always grow together, since
      // they share their index.
      if (row.fields.size() <= c) {
        row.fields.resize(c + 1);
        row.kinds.resize(c + 1, CellKind::Text);
      }
      row.fields[c] = text;
      row.kinds[c] = kind;
    }
    // A following cell without a reference takes the column just after this one.
    nextColumn = cellColumn + 1;
  }

  static void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** atts) {
    State& s = *static_cast<State*>(data);
    const std::string n = localName(name);
    if (n == "row") {
      const std::string r = attribute(atts, "r");
      s.row = CsvRecord{};
      // A row without a number follows the one before it: after row 5 it is row 6.
      s.row.line = static_cast<int>(r.empty() ? s.nextRow : textToLong(r));
      s.nextRow = s.row.line + 1;
      s.nextColumn = 0;
    } else if (n == "c") {
      s.inCell = true;
      s.value.clear();
      s.cellType = attribute(atts, "t");
      const long col = columnOf(attribute(atts, "r"));
      // The cell's own reference wins over the running count, which serves only cells that have
      // none.
      s.cellColumn = col >= 0 ? col : s.nextColumn;
      const long style = textToLong(attribute(atts, "s"));
      // With no styles part `formats` is empty, and each cell starts as Number.
      s.cellKind = style > 0 && static_cast<std::size_t>(style) < s.formats.size()
                       ? s.formats[static_cast<std::size_t>(style)]
                       : CellKind::Number;
    } else if (s.inCell && (n == "v" || (n == "t" && s.cellType == "inlineStr"))) {
      // Only the value is collected, so a formula's own text never enters the field. An inline
      // string may have several t elements; they join up, because `value` is cleared only when a
      // cell starts.
      s.inValue = true;
    } else if (n == "rPh") {
      s.inPhonetic = true;  // phonetic guides are not the cell's text
    }
  }

  static void XMLCALL onEnd(void* data, const XML_Char* name) {
    State& s = *static_cast<State*>(data);
    const std::string n = localName(name);
    if (n == "v" || n == "t") {
      s.inValue = false;
    } else if (n == "rPh") {
      s.inPhonetic = false;
    } else if (n == "c") {
      s.endCell();
      s.inCell = false;
    } else if (n == "row") {
      // The finished row waits in the queue until next hands it out, and a fresh record replaces
      // the moved one.
      s.rows.push_back(std::move(s.row));
      s.row = CsvRecord{};
    }
  }

  static void XMLCALL onText(void* data, const XML_Char* text, int len) {
    State& s = *static_cast<State*>(data);
    if (!s.inValue || s.inPhonetic) return;
    // Expat may deliver one text in several calls, so each piece is appended; assigning would keep
    // only the last.
    s.value.append(text, static_cast<std::size_t>(len));
    if (s.value.size() > kMaxCell) {
      s.failure = "cell";
      // XML_FALSE makes the stop final: the running XML_Parse call returns an error, which next
      // reports as a cell that is too long.
      XML_StopParser(s.parser, XML_FALSE);
    }
  }
};

namespace {

// Parses a whole part with expat, handing each element to `start`, `end`
// and `text`.
struct PartParse {
  // Any of the three may be left unset; parsePart skips the calls to it.
  std::function<void(const std::string&, const XML_Char**)> start;
  std::function<void(const std::string&)> end;
  std::function<void(const XML_Char*, int)> text;
};

bool parsePart(const std::string& xml, PartParse& p) {
  XML_Parser parser = XML_ParserCreate("UTF-8");
  if (!parser) return false;
  XML_SetUserData(parser, &p);
  XML_SetElementHandler(
      parser,
      [](void* d, const XML_Char* name, const XML_Char** atts) {
        auto& pp = *static_cast<PartParse*>(d);
        if (pp.start) pp.start(localName(name), atts);
      },
      [](void* d, const XML_Char* name) {
        auto& pp = *static_cast<PartParse*>(d);
        if (pp.end) pp.end(localName(name));
      });
  XML_SetCharacterDataHandler(parser, [](void* d, const XML_Char* t, int len) {
    auto& pp = *static_cast<PartParse*>(d);
    if (pp.text) pp.text(t, len);
  });
  const bool ok = XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), XML_TRUE) ==
                  XML_STATUS_OK;
  XML_ParserFree(parser);
  return ok;
}

}  // namespace

// The inverse of columnOf. Letters run from 1 to 26 with no zero, hence the c - 1: column 26
// starts with c = 27, which gives 'A', then c = 1, which gives another 'A', so "AA".
std::string cellName(std::size_t column, long row) {
  std::string letters;
  for (std::size_t c = column + 1; c > 0; c = (c - 1) / 26)
    letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
  return letters + std::to_string(row);
}

// The explicit length makes a head shorter than four bytes compare unequal.
bool looksLikeZip(const std::string& head) { return head.compare(0, 4, "PK\x03\x04", 4) == 0; }

std::string otherFileKind(const std::string& head, const Lang& lang) {
  // The length is passed along so that the marks are compared as raw bytes, not as null-terminated
  // text.
  auto starts = [&](const char* mark, std::size_t n) { return head.compare(0, n, mark, n) == 0; };
  if (starts("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))
    return tr(lang,
              "an Excel 97-2003 workbook (.xls) or another Office document of that age: save it "
              "from Excel as a workbook (.xlsx) or as CSV");
  if (starts("%PDF", 4)) return tr(lang, "a PDF document: export the data as CSV or .xlsx");
  if (starts("\x1F\x8B", 2)) return tr(lang, "a gzip archive: unpack it first");
  return {};
}

WorkbookReader::WorkbookReader(const Lang& lang) : s_(std::make_unique<State>()), lang_(lang) {}
WorkbookReader::~WorkbookReader() = default;

// The names are filled in by open, so before it succeeds in choosing a sheet the answer is "".
std::string WorkbookReader::sheetNamed(const std::string& name) const {
  for (const std::string& sheet : sheetNames_)
    if (upper(sheet) == upper(name)) return sheet;
  return {};
}

// Reads everything the rows depend on before the first row: the sheet list, the relations, the
// shared strings and the formats, since endCell and onStart look these up while parsing. The sheet
// itself is only opened here; next unpacks it. Call it once per reader, as the lists it fills are
// not cleared first.
bool WorkbookReader::open(std::string bytes, const std::string& wanted, std::string& error) {
  State& s = *s_;
  s.bytes = std::move(bytes);
  zip_error_t ze;
  zip_error_init(&ze);
  zip_source_t* src = zip_source_buffer_create(s.bytes.data(), s.bytes.size(), 0, &ze);
  if (src) s.zip = zip_open_from_source(src, ZIP_RDONLY, &ze);
  if (!s.zip) {
    // The archive takes over the source only when opening succeeds; after a failure it must be
    // freed here.
    if (src) zip_source_free(src);
    // The message belongs to `ze`, so it is formatted before zip_error_fini releases it.
    error = trf(lang_, "the file starts as a zip file but cannot be opened as one: {}",
                zip_error_strerror(&ze));
    zip_error_fini(&ze);
    return false;
  }
  zip_error_fini(&ze);

  std::string xml;
  if (!s.readPart("xl/workbook.xml", xml)) {
    std::string mime;
    // An OpenDocument file is also a zip and names its type in this entry, which allows a more
    // helpful message.
    if (s.readPart("mimetype", mime) &&
        mime.find("opendocument.spreadsheet") != std::string::npos)
      error = tr(lang_,
                 "the file is an OpenDocument spreadsheet (.ods), not an Excel workbook: save it "
                 "as .xlsx or as CSV");
    else
      error = tr(lang_, "the file is a zip archive that holds no Excel workbook (.xlsx)");
    return false;
  }
  // The sheets in their order, and the relation naming each one's part.
  std::vector<std::pair<std::string, std::string>> sheets;  // name, relation id
  PartParse wb;
  wb.start = [&](const std::string& n, const XML_Char** atts) {
    // "id" matches the relation's r:id and not sheetId, whose local name differs.
    if (n == "sheet") sheets.emplace_back(attribute(atts, "name"), attribute(atts, "id"));
    if (n == "workbookPr") {
      // Only recorded for the caller; the date cells keep the number the sheet holds.
      const std::string d = attribute(atts, "date1904");
      date1904_ = d == "1" || d == "true";
    }
  };
  std::map<std::string, std::string> targets;
  PartParse rels;
  rels.start = [&](const std::string& n, const XML_Char** atts) {
    if (n == "Relationship") targets[attribute(atts, "Id")] = attribute(atts, "Target");
  };
  std::string relsXml;
  if (!parsePart(xml, wb) || !s.readPart("xl/_rels/workbook.xml.rels", relsXml) ||
      !parsePart(relsXml, rels) || sheets.empty()) {
    error = tr(lang_, "the workbook's list of sheets cannot be read: is the file damaged?");
    return false;
  }
  std::size_t chosen = 0;
  if (!wanted.empty()) {
    // One past the last index stands for "not found".
    chosen = sheets.size();
    for (std::size_t i = 0; i < sheets.size(); ++i)
      if (upper(sheets[i].first) == upper(wanted)) chosen = i;
    if (chosen == sheets.size()) {
      std::string names;
      for (const auto& [name, id] : sheets) names += (names.empty() ? "" : ", ") + name;
      error = trf(lang_, "the workbook has no sheet named '{}'; its sheets are {}", wanted, names);
      return false;
    }
  }
  sheetName_ = sheets[chosen].first;
  for (const auto& sheet : sheets) sheetNames_.push_back(sheet.first);

  // Shared strings: a text cell holds the index of its text here.
  std::string sst;
  // The part is optional, since a workbook without shared texts may lack it; only one that is
  // present but malformed is an error.
  if (s.readPart("xl/sharedStrings.xml", sst)) {
    std::string current;
    bool inT = false, inPhonetic = false;
    PartParse sp;
    sp.start = [&](const std::string& n, const XML_Char**) {
      if (n == "si") current.clear();
      if (n == "t") inT = true;
      if (n == "rPh") inPhonetic = true;
    };
    sp.end = [&](const std::string& n) {
      if (n == "t") inT = false;
      if (n == "rPh") inPhonetic = false;
      // An empty string is pushed too, or all later indexes would shift. Rich text comes as
      // several t elements in one si: "Ab" and "c" become "Abc".
      if (n == "si") s.shared.push_back(current);
    };
    sp.text = [&](const XML_Char* t, int len) {
      if (inT && !inPhonetic) current.append(t, static_cast<std::size_t>(len));
    };
    if (!parsePart(sst, sp)) {
      error = tr(lang_, "the workbook's texts (its shared strings) cannot be read: is the file damaged?");
      return false;
    }
  }
  // Cell formats: which show numbers as dates or percentages.
  std::string styles;
  if (s.readPart("xl/styles.xml", styles)) {
    // Custom codes by id; they come before cellXfs in the part, so they are known when the xf
    // elements are met.
    std::map<int, std::string> codes;
    bool inXfs = false;
    PartParse st;
    st.start = [&](const std::string& n, const XML_Char** atts) {
      if (n == "numFmt")
        codes[static_cast<int>(textToLong(attribute(atts, "numFmtId")))] =
            attribute(atts, "formatCode");
      if (n == "cellXfs") inXfs = true;
      // Other lists in this part also hold xf elements, but a cell's s attribute counts only those
      // in cellXfs.
      if (n == "xf" && inXfs) {
        const int id = static_cast<int>(textToLong(attribute(atts, "numFmtId")));
        const std::string code = codes.count(id) ? codes[id] : std::string();
        s.formats.push_back(dateFormat(id, code)      ? CellKind::Date
                            : percentFormat(id, code) ? CellKind::Percent
                                                      : CellKind::Number);
      }
    };
    st.end = [&](const std::string& n) {
      if (n == "cellXfs") inXfs = false;
    };
    parsePart(styles, st);
  }

  const std::string part = partName(targets[sheets[chosen].second]);
  s.sheet = zip_fopen(s.zip, part.c_str(), 0);
  s.parser = XML_ParserCreate("UTF-8");
  if (!s.sheet || !s.parser) {
    error = trf(lang_, "the sheet '{}' cannot be read from the workbook: is the file damaged?",
                sheetName_);
    return false;
  }
  // The callbacks get this State as their data; it lives on the heap behind s_, so the pointer
  // holds for the reader's life.
  XML_SetUserData(s.parser, &s);
  XML_SetElementHandler(s.parser, State::onStart, State::onEnd);
  XML_SetCharacterDataHandler(s.parser, State::onText);
  return true;
}

// Hands out queued rows first and unpacks another piece only when the queue is empty, which keeps
// memory to the rows of about one piece.
RecordReader::Next WorkbookReader::next(CsvRecord& record, std::string& error) {
  State& s = *s_;
  for (;;) {
    while (!s.rows.empty()) {
      record = std::move(s.rows.front());
      s.rows.pop_front();
      bool any = false;
      // Rows whose fields are all blank are skipped, but the later ones keep their own sheet
      // numbers in `line`.
      for (const std::string& f : record.fields) any = any || !blank(f);
      if (any) return Next::Record;
    }
    if (s.ended) return Next::End;
    char buf[kPiece];
    const zip_int64_t n = zip_fread(s.sheet, buf, sizeof buf);
    if (n < 0) {
      error = trf(lang_, "the sheet '{}' cannot be unpacked: is the file damaged?", sheetName_);
      return Next::Error;
    }
    // An empty read marks the end. Expat still gets one last call with the final flag, so that a
    // sheet cut off midway is reported as an error; the loop then empties the queue before
    // returning End.
    s.ended = n == 0;
    if (XML_Parse(s.parser, buf, static_cast<int>(n), s.ended ? XML_TRUE : XML_FALSE) !=
        XML_STATUS_OK) {
      error = s.failure == "cell"
                  ? trf(lang_, "sheet '{}', row {}: a cell longer than {} bytes", sheetName_,
                        s.row.line, kMaxCell)
                  : trf(lang_, "the sheet '{}' is not well-formed XML (line {} of its part): {}",
                        sheetName_, XML_GetCurrentLineNumber(s.parser),
                        XML_ErrorString(XML_GetErrorCode(s.parser)));
      return Next::Error;
    }
  }
}

}  // namespace srfs4::app
