// The choice of language from the environment, the embedded catalogs and
// the formatting of translated messages.
#include "i18n/lang.h"

#include <gtest/gtest.h>
#include <regex>
#include <thread>

#include "i18n/catalog.h"

namespace srfs4 {
namespace {

TEST(Lang, ChosenFromTheLocaleNamesAsGettextReadsThem) {
  struct Case {
    const char *language, *lcAll, *lcMessages, *lang, *expected;
  } cases[] = {
      {"", "", "", "es_CO.UTF-8", "es"},  // a locale that need not be installed
      {"", "", "", "es", "es"},
      {"", "", "", "es_ES@euro", "es"},
      {"", "", "", "en_US.UTF-8", "en"},
      {"", "", "", "", "en"},  // nothing set
      {"", "", "", "C.UTF-8", "en"},
      {"", "", "", "fr_FR.UTF-8", "en"},       // a language srfs4 does not speak
      {"", "C", "", "es_CO.UTF-8", "en"},      // LC_ALL before LANG
      {"", "", "es_CO", "en_US", "es"},        // LC_MESSAGES before LANG
      {"", "es_CO", "en_US", "en_US", "es"},   // LC_ALL before LC_MESSAGES
      {"es", "", "", "en_US.UTF-8", "es"},     // LANGUAGE before the locale
      {"fr:es_CO:en", "", "", "fr_FR", "es"},  // the first language srfs4 speaks
      {"fr:de", "", "", "es_CO", "es"},        // none of LANGUAGE: the locale's
      {"es", "", "", "", "en"},                // LANGUAGE is ignored in the C locale
      {"es", "POSIX", "", "", "en"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Lang::fromLocaleNames(c.language, c.lcAll, c.lcMessages, c.lang).code(), c.expected)
        << "LANGUAGE=" << c.language << " LC_ALL=" << c.lcAll << " LC_MESSAGES=" << c.lcMessages
        << " LANG=" << c.lang;
}

TEST(Lang, ByCodeKnowsSpanishAndEnglishOnly) {
  EXPECT_EQ(Lang::byCode("es")->code(), "es");
  EXPECT_EQ(Lang::byCode("en")->code(), "en");
  for (const char* other : {"", "fr", "ES", "es_CO", "spanish"})
    EXPECT_FALSE(Lang::byCode(other).has_value()) << other;
}

TEST(Lang, TranslatesFormatsAndFallsBackToTheMessage) {
  const Lang es = Lang::spanish(), en = Lang::english();
  EXPECT_EQ(trf(es, "cannot open the database {}: {}", "a.db", "x"),
            "no se puede abrir la base de datos a.db: x");
  EXPECT_EQ(trf(en, "cannot open the database {}: {}", "a.db", "x"),
            "cannot open the database a.db: x");
  // A message the catalog does not have is shown as written.
  EXPECT_EQ(tr(es, "no such message in any catalog"), "no such message in any catalog");
  EXPECT_EQ(trnf(es, "{} thing", "{} things", 1, 1), "1 thing");
  EXPECT_EQ(trnf(es, "{} thing", "{} things", 3, 3), "3 things");
}

TEST(Lang, ATranslationThatDoesNotFitItsArgumentsFallsBackToTheEnglishPattern) {
  EXPECT_EQ(detail::formatMessage("{} de {} {}", "{} of {}", 1, 2), "1 of 2");
  EXPECT_EQ(detail::formatMessage("{0} de {1}", "{} of {}", 1, 2), "1 de 2");
}

// The placeholders {…} of every translation are those of its message, in
// any order, so that no translation loses or invents a figure.
TEST(Lang, EveryTranslationKeepsThePlaceholdersOfItsMessage) {
  auto placeholders = [](const std::string& s) {
    static const std::regex brace(R"(\{[^{}]*\})");
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(s.begin(), s.end(), brace); it != std::sregex_iterator();
         ++it)
      found.push_back(it->str());
    std::sort(found.begin(), found.end());
    return found;
  };
  for (const Lang& lang : {Lang::spanish(), Lang::english()}) {
    ASSERT_FALSE(lang.catalog().entries().empty()) << lang.code();
    for (const auto& [msgid, entry] : lang.catalog().entries())
      for (const std::string& form : entry.forms)
        EXPECT_EQ(placeholders(form), placeholders(msgid))
            << lang.code() << ": \"" << msgid << "\" -> \"" << form << "\"";
  }
}

TEST(Lang, TwoThreadsSpeakTwoLanguagesAtOnce) {
  std::string es, en;
  auto speak = [](Lang lang, std::string& out) {
    for (int i = 0; i < 2000; ++i) out = tr(lang, "print this help and exit");
  };
  std::thread a(speak, Lang::spanish(), std::ref(es)), b(speak, Lang::english(), std::ref(en));
  a.join();
  b.join();
  EXPECT_EQ(es, "muestra esta ayuda y termina");
  EXPECT_EQ(en, "print this help and exit");
}

TEST(Catalog, RefusesBytesThatAreNoMessageCatalog) {
  std::string error;
  EXPECT_FALSE(Catalog::parse("", error));
  EXPECT_FALSE(Catalog::parse("not a catalog at all, only text", error));
  EXPECT_EQ(error, "not a GNU message catalog (.mo)");
  // A header that points past the end of the file.
  std::string mo("\xde\x12\x04\x95", 4);
  for (uint32_t w : {0u, 1u, 1000u, 2000u, 0u, 0u})
    for (int b = 0; b < 4; ++b) mo.push_back(char((w >> (8 * b)) & 0xff));
  EXPECT_FALSE(Catalog::parse(mo, error));
  EXPECT_EQ(error, "entry 0 lies outside the file");
}

}  // namespace
}  // namespace srfs4
