// Whether a run is driven by the web process.
#include "core/run.h"

#include <gtest/gtest.h>

#include "core/text.h"

namespace srfs4 {
namespace {

TEST(RunKind, IsAWebRunWhenTheProcessIsZarnInAnyCase) {
  // Only trailing blanks are forgiven: a leading blank, a tab or a final dot makes another name,
  // and so does an accented letter, which upper() keeps accented.
  const struct {
    const char* process;
    bool web;
  } cases[] = {
      {"Zarn.exe", true},         {"ZARN.EXE", true},
      {"zarn.exe   ", true},      {"", false},
      {" Zarn.exe", false},       {"Zarn.ex", false},
      {"Zarn.exe.", false},       {"Zarn.exe\t", false},
      {"Z\xC3\xA1rn.exe", false}, {"Zarn\xC3\xA9xe", false},
      {"srfs4", false},
  };
  for (const auto& c : cases) {
    srfs4::Run r;
    r.SYF.PROCESO_WEB = c.process;
    EXPECT_EQ(isWebRun(r), c.web) << "'" << c.process << "'";
    // The same answer must follow from clip() and upper(), whatever the table expects.
    EXPECT_EQ(isWebRun(r), upper(clip(c.process)) == "ZARN.EXE") << "'" << c.process << "'";
  }
}

}  // namespace
}  // namespace srfs4
