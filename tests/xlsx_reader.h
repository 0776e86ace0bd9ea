// Reads a workbook back for the tests: each sheet's cells from its XML, taken
// out of the zip file with Debian's unzip. Enough of the format for what
// this program writes: inline and shared strings, numbers, styles, the
// frozen pane and the filter.
#pragma once

#include <cstdio>
#include <map>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace srfs4::testing {

struct XlsxCell {
  std::string type;   // "" (number), "inlineStr", "s" (shared string), "str"...
  std::string value;  // the number's text, or the string (XML entities decoded)
  int style = 0;      // index into the cell formats
};

struct XlsxSheet {
  std::string name;
  std::string xml;
  std::map<std::string, XlsxCell> cells;  // by reference, "A1"
};

struct Xlsx {
  bool ok = false;
  std::vector<XlsxSheet> sheets;           // in the workbook's order
  std::vector<std::string> numberFormats;  // the format code of each cell format ("" = general)
  const XlsxSheet* sheet(const std::string& name) const {
    for (const XlsxSheet& s : sheets)
      if (s.name == name) return &s;
    return nullptr;
  }
};

// One member of the zip file ("" when it is not there or unzip fails).
inline std::string unzipMember(const std::string& zip, const std::string& member) {
  std::string cmd = "unzip -p '" + zip + "' '" + member + "' 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return {};
  std::string out;
  char buf[8192];
  std::size_t n = 0;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

inline std::string xmlText(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '&') {
      out.push_back(s[i]);
      continue;
    }
    std::size_t semi = s.find(';', i);
    std::string e = s.substr(i + 1, semi - i - 1);
    if (e == "amp")
      out += '&';
    else if (e == "lt")
      out += '<';
    else if (e == "gt")
      out += '>';
    else if (e == "quot")
      out += '"';
    else if (e == "apos")
      out += '\'';
    else
      out += "&" + e + ";";
    i = semi;
  }
  return out;
}

inline std::string attribute(const std::string& tag, const std::string& name) {
  std::smatch m;
  std::regex re(" " + name + "=\"([^\"]*)\"");
  return std::regex_search(tag, m, re) ? m[1].str() : std::string();
}

inline Xlsx readXlsx(const std::string& path) {
  Xlsx x;
  std::string workbook = unzipMember(path, "xl/workbook.xml");
  if (workbook.empty()) return x;
  std::vector<std::string> shared;
  std::string sst = unzipMember(path, "xl/sharedStrings.xml");
  std::regex si("<si>(?:<t[^>]*>([\\s\\S]*?)</t>)?</si>");
  for (auto it = std::sregex_iterator(sst.begin(), sst.end(), si); it != std::sregex_iterator();
       ++it)
    shared.push_back(xmlText((*it)[1].str()));

  // Number formats: custom ones by id, then each cell format's id.
  std::string styles = unzipMember(path, "xl/styles.xml");
  std::map<std::string, std::string> formatById;
  std::regex numFmt("<numFmt numFmtId=\"(\\d+)\" formatCode=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(styles.begin(), styles.end(), numFmt);
       it != std::sregex_iterator(); ++it)
    formatById[(*it)[1].str()] = xmlText((*it)[2].str());
  std::size_t xfs = styles.find("<cellXfs");
  std::size_t xfsEnd = styles.find("</cellXfs>");
  if (xfs != std::string::npos && xfsEnd != std::string::npos) {
    std::string part = styles.substr(xfs, xfsEnd - xfs);
    std::regex xf("<xf [^>]*>|<xf [^>]*/>");
    for (auto it = std::sregex_iterator(part.begin(), part.end(), xf); it != std::sregex_iterator();
         ++it) {
      std::string id = attribute((*it)[0].str(), "numFmtId");
      x.numberFormats.push_back(formatById.count(id) ? formatById[id] : std::string());
    }
  }

  std::regex sheetRe("<sheet name=\"([^\"]*)\" sheetId=\"(\\d+)\"");
  int index = 0;
  for (auto it = std::sregex_iterator(workbook.begin(), workbook.end(), sheetRe);
       it != std::sregex_iterator(); ++it) {
    XlsxSheet s;
    s.name = xmlText((*it)[1].str());
    s.xml = unzipMember(path, "xl/worksheets/sheet" + std::to_string(++index) + ".xml");
    std::regex cell("<c( [^>]*?)(?:/>|>([\\s\\S]*?)</c>)");
    for (auto c = std::sregex_iterator(s.xml.begin(), s.xml.end(), cell);
         c != std::sregex_iterator(); ++c) {
      std::string tag = (*c)[1].str(), body = (*c)[2].str();
      XlsxCell v;
      v.type = attribute(tag, "t");
      std::string style = attribute(tag, "s");
      v.style = style.empty() ? 0 : std::stoi(style);
      std::smatch m;
      if (v.type == "inlineStr") {
        if (std::regex_search(body, m, std::regex("<t[^>]*>([\\s\\S]*?)</t>")))
          v.value = xmlText(m[1]);
      } else if (std::regex_search(body, m, std::regex("<v>([^<]*)</v>"))) {
        v.value = v.type == "s" ? shared.at(std::stoul(m[1].str())) : xmlText(m[1]);
      }
      s.cells[attribute(tag, "r")] = v;
    }
    x.sheets.push_back(std::move(s));
  }
  x.ok = true;
  return x;
}

// "A1" reference of a row and column, both 0-based.
inline std::string cellRef(int row, int col) {
  std::string letters;
  for (int c = col + 1; c > 0; c = (c - 1) / 26)
    letters.insert(letters.begin(), char('A' + (c - 1) % 26));
  return letters + std::to_string(row + 1);
}

}  // namespace srfs4::testing
