#include "step/parameter_table.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "i18n/catalog.h"
#include "i18n/lang.h"

namespace srfs4 {
namespace {

// One read of a parameter found in the procedure's sources.
struct Read {
  std::string file;
  std::string reader;  // parameterText, parameterLong, ..., unitParameter
  int width = 0;
  // The defaults repeat those of the readers, so a call that passes only a name is recorded as
  // form A with "No".
  ParameterKey key = ParameterKey::Concept;
  std::string texts = "No";
};

// Every parameter read of the calculation's folders, by name.
std::multimap<std::string, Read> readsInSources() {
  // A read is seen only when the run is passed as r, the name is a literal and the later arguments
  // hold no parentheses. parameterText(r, "X", 1, Form::B) gives the groups parameterText, X and
  // ", 1, Form::B".
  static const std::regex call(
      R"re(\b(parameterText|parameterReal|parameterLong|parameterShort|parameterDiv100|parameterTimes100|unitParameter)\(r,\s*"([^"]+)"((?:,\s*[^,()]+)*)\))re");
  std::multimap<std::string, Read> reads;
  for (const char* folder : {"pass", "periods", "income", "deductions", "variables", "tax"}) {
    // The iterator does not descend, so sources in subfolders are not scanned.
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(SRFS4_SOURCE_DIR) + "/" + folder)) {
      const std::string path = entry.path().string();
      // Reads in test files must not count, or a parameter that no step uses would pass as read.
      if (entry.path().extension() != ".cpp" || path.find("_test.cpp") != std::string::npos)
        continue;
      std::ifstream in(path);
      std::stringstream text;
      text << in.rdbuf();
      const std::string source = text.str();
      for (std::sregex_iterator m(source.begin(), source.end(), call), end; m != end; ++m) {
        Read read;
        read.file = entry.path().filename().string();
        read.reader = (*m)[1];
        const std::string rest = (*m)[3];
        if (read.reader == "parameterText") {
          std::smatch w;
          // The width must be written in digits right after the name: ", 1, Form::B" gives 1. A
          // named constant leaves 0, which matches no valid Text entry.
          if (std::regex_search(rest, w, std::regex(R"(^,\s*(\d+))"))) read.width = std::stoi(w[1]);
        }
        if (rest.find("Form::B") != std::string::npos) read.key = ParameterKey::TabC;
        if (read.reader == "unitParameter") {
          // Replaces the key chosen from the form, since unitParameter has a key kind of its own.
          read.key = ParameterKey::ConceptFlags00;
          read.width = 20;  // unitParameter holds 20 characters
        }
        if (rest.find("\"AG\"") != std::string::npos) read.texts = "AG";
        reads.emplace((*m)[2], read);
      }
    }
  }
  return reads;
}

bool readerFits(const std::string& reader, ParameterType type) {
  switch (type) {
    case ParameterType::Text:
      return reader == "parameterText" || reader == "unitParameter";
    case ParameterType::Byte:
    // A Byte entry shares parameterLong, as no scanned reader is specific to bytes.
    case ParameterType::Long:
      return reader == "parameterLong";
    case ParameterType::Short:
      return reader == "parameterShort";
    case ParameterType::Real:
      return reader == "parameterReal";
    case ParameterType::Div100:
      return reader == "parameterDiv100";
    case ParameterType::Times100:
      return reader == "parameterTimes100";
  }
  return false;
}

// The table is the one list: every read of the sources names a parameter of
// the table with the same key, texts, conversion and width, and every
// parameter of the table is read somewhere.
TEST(ParameterTable, MatchesEveryReadOfTheProcedure) {
  const auto reads = readsInSources();
  // Stops early when the folders or the pattern find almost nothing, before every table entry is
  // reported as unread.
  ASSERT_GT(reads.size(), 50u) << "the scan of the sources found too few reads";
  std::set<std::string> readNames;
  for (const auto& [name, read] : reads) {
    SCOPED_TRACE(name + " in " + read.file);
    readNames.insert(name);
    const ParameterInfo* p = findParameter(name);
    ASSERT_NE(p, nullptr) << "read but not in the table";
    // findParameter ignores case and trailing blanks, so this exact comparison is what holds the
    // sources to the table's spelling.
    EXPECT_EQ(p->name, name) << "spelled differently";
    EXPECT_EQ(p->key, read.key);
    EXPECT_EQ(p->texts, read.texts);
    EXPECT_TRUE(readerFits(read.reader, p->type)) << read.reader << " for " << typeWords(p->type);
    if (p->type == ParameterType::Text) {
      EXPECT_EQ(p->width, read.width);
    }
  }
  for (const ParameterInfo& p : parameterTable())
    EXPECT_TRUE(readNames.count(std::string(p.name)))
        << p.name << " is in the table but no step reads it";
}

TEST(ParameterTable, EveryEntryIsCompleteAndNamedOnce) {
  std::set<std::string> seen;
  for (const ParameterInfo& p : parameterTable()) {
    SCOPED_TRACE(std::string(p.name));
    EXPECT_TRUE(seen.insert(std::string(p.name)).second) << "listed twice";
    EXPECT_FALSE(p.meaning.empty());
    EXPECT_EQ(p.meaning.back(), '.') << "one sentence";
    EXPECT_TRUE(p.texts == "No" || p.texts == "AG");
    // Compares two conditions, so a Text of width 0 fails and so does a number with a width.
    EXPECT_EQ(p.type == ParameterType::Text, p.width > 0);
    EXPECT_FALSE(unitWords(p.unit).empty());
  }
}

// What params, presets and explanations show of the table reads in Spanish:
// a meaning or a blank's meaning in words (a value such as "M" or "UVT"
// aside) that the catalog cannot translate would show through in English.
TEST(ParameterTable, EveryTextInWordsHasItsSpanish) {
  const Lang es = Lang::spanish();
  auto words = [](std::string_view t) {
    return t.find(' ') != std::string_view::npos &&
           std::regex_search(std::string(t), std::regex("[a-z]{3,}"));
  };
  // In the catalog, even where both languages write the same ("variable").
  auto translated = [&](std::string_view t) { return es.catalog().find(t) != nullptr; };
  for (const ParameterInfo& p : parameterTable()) {
    SCOPED_TRACE(std::string(p.name));
    EXPECT_TRUE(translated(p.meaning));
    if (words(p.fallback)) {
      EXPECT_TRUE(translated(p.fallback)) << p.fallback;
    }
    for (std::string_view w : {keyWords(p.key), typeWords(p.type), unitWords(p.unit),
                               scopeWords(p.scope)})
      if (w != "UVT" && w.find(':') == std::string_view::npos) {
        EXPECT_TRUE(translated(w)) << w;
      }
  }
}

TEST(ParameterTable, FindsNamesAsTheLookUpMatchesThem) {
  struct Case {
    const char* asked;
    const char* found;  // nullptr: none
  };
  // "RetSemDen" is only the beginning of a listed name and must find nothing.
  for (const Case& c :
       {Case{"RetSemDenB", "RetSemDenB"}, Case{"retsemdenb  ", "RetSemDenB"},
        Case{"PRF:VRB_DEP", "PRF:Vrb_Dep"}, Case{"RetSemDen", nullptr}, Case{"", nullptr}}) {
    SCOPED_TRACE(c.asked);
    const ParameterInfo* p = findParameter(c.asked);
    if (c.found == nullptr) {
      EXPECT_EQ(p, nullptr);
    } else {
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(p->name, c.found);
    }
  }
  EXPECT_THROW(parameterInfo("NoSuchParameter"), std::logic_error);
}

}  // namespace
}  // namespace srfs4
