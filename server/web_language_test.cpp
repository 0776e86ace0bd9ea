// The page's language: Accept-Language, the switch's cookie and ?lang=, and
// the page's texts taken from the catalogs.
#include "server/web_language.h"

#include <gtest/gtest.h>

namespace srfs4::app {
namespace {

TEST(WebLanguage, AcceptLanguagePicksTheMostWantedLanguageSrfs4Speaks) {
  struct Case {
    const char* header;
    const char* expected;  // "" = neither
  } cases[] = {
      {"es-CO,es;q=0.9,en;q=0.8", "es"},
      {"en-US,en;q=0.9,es;q=0.8", "en"},
      {"fr-FR,fr;q=0.9,es;q=0.5", "es"},  // the first srfs4 speaks
      {"en;q=0.3, es-co;q=0.7", "es"},    // by weight, not by order
      {"ES-CO", "es"},                    // tags are not case-sensitive
      {"es;q=0, en;q=0.1", "en"},         // q=0: not acceptable
      {"es;q=abc", ""},                   // a malformed weight refuses it
      {"fr, de", ""},
      {"", ""},
      {"*", ""},
  };
  for (const Case& c : cases) {
    std::optional<Lang> l = acceptedLanguage(c.header);
    EXPECT_EQ(l ? std::string(l->code()) : std::string(), c.expected) << c.header;
  }
}

TEST(WebLanguage, TheSwitchBeatsTheCookieWhichBeatsTheBrowser) {
  auto request = [](std::string query, std::string cookie, std::string accept) {
    HttpRequest r;
    r.query = std::move(query);
    if (!cookie.empty()) r.headers.emplace_back("cookie", std::move(cookie));
    if (!accept.empty()) r.headers.emplace_back("accept-language", std::move(accept));
    return r;
  };
  const Lang en = Lang::english();
  EXPECT_EQ(requestLanguage(request("lang=en", "srfs4_lang=es", "es"), Lang::spanish()).code(),
            "en");
  EXPECT_EQ(requestLanguage(request("", "a=1; srfs4_lang=es", "en"), en).code(), "es");
  EXPECT_EQ(requestLanguage(request("", "srfs4_lang=fr", "es-CO"), en).code(), "es");
  EXPECT_EQ(requestLanguage(request("lang=xx", "", ""), Lang::spanish()).code(), "es");
  EXPECT_EQ(requestLanguage(request("", "", ""), en).code(), "en");
}

TEST(WebLanguage, ThePageIsWrittenInItsLanguage) {
  const std::string html =
      "<html lang=\"{{=lang}}\"><h1>{{Progress}}</h1><p>{{a <b> & \"c\"}}</p>"
      "<script type=\"application/json\">{{=messages}}</script>";
  const std::string script =
      "t(\"Starting…\"); tn(\"{} employee calculated\", \"{} employees calculated\", n);";
  std::string es = pageInLanguage(html, script, Lang::spanish());
  EXPECT_NE(es.find("<html lang=\"es\"><h1>Avance</h1>"), std::string::npos) << es;
  // A text is escaped for HTML, whatever the catalog says.
  EXPECT_NE(es.find("<p>a &lt;b&gt; &amp; &quot;c&quot;</p>"), std::string::npos) << es;
  // Only the script's messages go to the page; plural ones with their forms.
  EXPECT_NE(es.find("\"Starting…\":\"Iniciando…\""), std::string::npos) << es;
  EXPECT_NE(es.find("\"{} employee calculated\":[\"{} empleado calculado\",\"{} empleados "
                    "calculados\"]"),
            std::string::npos)
      << es;
  EXPECT_EQ(es.find("Progress"), std::string::npos) << es;
  EXPECT_EQ(es.find("muestra esta ayuda"), std::string::npos) << "a message of the command line";

  std::string en = pageInLanguage(html, script, Lang::english());
  EXPECT_NE(en.find("<html lang=\"en\"><h1>Progress</h1>"), std::string::npos) << en;
  EXPECT_NE(en.find("<script type=\"application/json\">{}</script>"), std::string::npos) << en;
}

}  // namespace
}  // namespace srfs4::app
