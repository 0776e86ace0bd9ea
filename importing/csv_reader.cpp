// CSV records one at a time, from text that arrives in pieces: the file is
// never held whole. The separator is found from the first line.
#include <cctype>

#include "importing/importing_internal.h"
#include "i18n/lang.h"

namespace srfs4::app {
namespace {

// No column holds more than a few thousand characters: a longer field is a
// broken file, and stopping there keeps the memory of a read bounded.
constexpr std::size_t kMaxField = 1 << 20;

}  // namespace

bool CsvReader::more(std::string& error) {
  if (ended_) return false;
  // Keep the buffer small: drop what was read before adding more.
  if (pos_ > 0) {
    buf_.erase(0, pos_);
    pos_ = 0;
  }
  while (!ended_) {
    std::size_t before = buf_.size();
    std::string fillError;
    if (!fill_(buf_, fillError)) {
      ended_ = true;
      fillError_ = fillError;
      error = fillError;
      return buf_.size() > before;
    }
    if (buf_.size() > before) return true;
  }
  return false;
}

int CsvReader::peek(std::string& error) {
  if (pos_ >= buf_.size() && !more(error)) return -1;
  if (pos_ >= buf_.size()) return -1;
  return static_cast<unsigned char>(buf_[pos_]);
}

bool CsvReader::detectSeparator(std::string& error) {
  // Read until the first line is whole (or the text ends), but no further
  // than a field may be long: a file without line ends (a binary file, a
  // device that never ends) is refused after that much, not read whole.
  auto lineEnd = [&] { return buf_.find('\n', pos_); };
  while (lineEnd() == std::string::npos && buf_.size() - pos_ <= kMaxField && more(error)) {
  }
  if (!error.empty()) return false;
  if (lineEnd() == std::string::npos && buf_.size() - pos_ > kMaxField) {
    error = trf(lang_, "line 1: more than {} bytes without a line end (is this a CSV file?)",
                kMaxField);
    return false;
  }
  if (buf_.compare(pos_, 3, "\xEF\xBB\xBF") == 0) pos_ += 3;
  started_ = true;
  std::size_t end = lineEnd();
  std::string first = buf_.substr(pos_, end == std::string::npos ? std::string::npos : end - pos_);
  if (!first.empty() && first.back() == '\r') first.pop_back();
  if (first.size() >= 5 && first.size() <= 6 &&
      (first.compare(0, 4, "sep=") == 0 || first.compare(0, 4, "SEP=") == 0)) {
    const char s = first[4];
    if (first.size() == 6 && !std::isspace(static_cast<unsigned char>(first[5]))) {
      error = trf(lang_, "line 1: '{}' does not name one separator character", first);
      return false;
    }
    if (s == '"' || s == '\r') {
      error = trf(lang_, "line 1: '{}' does not name a usable separator", first);
      return false;
    }
    sep_ = s;
    pos_ = end == std::string::npos ? buf_.size() : end + 1;
    ++line_;
    return true;
  }
  long counts[3] = {0, 0, 0};
  const char seps[3] = {',', ';', '\t'};
  bool quoted = false;
  for (char c : first) {
    if (c == '"') quoted = !quoted;
    for (int i = 0; i < 3; ++i)
      if (!quoted && c == seps[i]) ++counts[i];
  }
  int best = 0;
  for (int i = 1; i < 3; ++i)
    if (counts[i] > counts[best]) best = i;
  sep_ = seps[best];
  return true;
}

CsvReader::Next CsvReader::next(CsvRecord& rec, std::string& error) {
  error.clear();
  if (!started_) {
    started_ = true;
    while (buf_.size() - pos_ < 3 && more(error)) {
    }
    if (!error.empty()) return Next::Error;
    if (buf_.compare(pos_, 3, "\xEF\xBB\xBF") == 0) pos_ += 3;
  }
  for (;;) {
    rec.line = line_;
    rec.fields.clear();
    std::string field;
    bool anyContent = false;
    for (;;) {
      field.clear();
      int c = peek(error);
      if (!error.empty()) return Next::Error;
      if (c == -1 && rec.fields.empty() && !anyContent) return Next::End;
      if (c == '"') {
        // Quoted field: up to the closing quote; "" is one quote.
        const int opened = line_;
        ++pos_;
        for (;;) {
          int q = peek(error);
          if (!error.empty()) return Next::Error;
          if (q == -1) {
            error = trf(lang_, "line {}: a quoted field is not closed", opened);
            return Next::Error;
          }
          ++pos_;
          if (q == '"') {
            if (peek(error) == '"') {
              field.push_back('"');
              ++pos_;
            } else {
              break;
            }
          } else {
            if (q == '\n') ++line_;
            field.push_back(static_cast<char>(q));
            if (field.size() > kMaxField) {
              error = trf(lang_,
                          "line {}: a quoted field longer than {} bytes (is a quote not closed?)",
                          opened, kMaxField);
              return Next::Error;
            }
          }
        }
        if (!error.empty()) return Next::Error;
        anyContent = true;
        c = peek(error);
        if (c == '\r') {
          ++pos_;
          c = peek(error);
        }
        if (!error.empty()) return Next::Error;
        if (c != -1 && c != sep_ && c != '\n') {
          error = trf(lang_, "line {}: text after a closing quote", line_);
          return Next::Error;
        }
      } else {
        while ((c = peek(error)) != -1 && c != sep_ && c != '\n') {
          field.push_back(static_cast<char>(c));
          ++pos_;
          if (field.size() > kMaxField) {
            error = trf(lang_, "line {}: a field longer than {} bytes", line_, kMaxField);
            return Next::Error;
          }
        }
        if (!error.empty()) return Next::Error;
        if (!field.empty() && field.back() == '\r') field.pop_back();
        if (field.find('"') != std::string::npos) {
          error = trf(
              lang_,
              "line {}: a quote inside an unquoted field (put the field in quotes and double it)",
              line_);
          return Next::Error;
        }
        if (!field.empty()) anyContent = true;
      }
      rec.fields.push_back(field);
      if (c == sep_) {
        ++pos_;
        anyContent = true;
        continue;
      }
      if (c == '\n') ++pos_;
      ++line_;
      break;
    }
    // A line of separators only (a spreadsheet's empty row) holds nothing.
    bool allBlank = true;
    for (const std::string& f : rec.fields)
      allBlank = allBlank && f.find_first_not_of(' ') == std::string::npos;
    if (anyContent && !allBlank) return Next::Record;
  }
}

bool parseCsv(const std::string& text, std::vector<CsvRecord>& records, std::string& error,
              char separator) {
  records.clear();
  error.clear();
  bool given = false;
  CsvReader reader(
      [&](std::string& out, std::string&) {
        if (given) return false;
        given = true;
        out += text;
        return true;
      },
      Lang::english());
  if (separator)
    reader.setSeparator(separator);
  else if (!reader.detectSeparator(error))
    return false;
  CsvRecord rec;
  for (;;) {
    switch (reader.next(rec, error)) {
      case CsvReader::Next::Record:
        records.push_back(rec);
        break;
      case CsvReader::Next::End:
        return true;
      case CsvReader::Next::Error:
        return false;
    }
  }
}

}  // namespace srfs4::app
