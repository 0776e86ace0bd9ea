#include "core/run.h"

#include <string_view>

namespace srfs4 {

bool isWebRun(const Run& r) {
  // upper(clip(text)) == "ZARN.EXE" without making either text: it is asked
  // for every line the run writes. Upper-casing leaves no other text equal
  // to a text of plain ASCII capitals.
  constexpr std::string_view kWeb = "ZARN.EXE";
  std::string_view text = r.SYF.PROCESO_WEB;
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.size() != kWeb.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c =
        text[i] >= 'a' && text[i] <= 'z' ? static_cast<char>(text[i] - 'a' + 'A') : text[i];
    if (c != kWeb[i]) return false;
  }
  return true;
}

bool splitAtCutOff(const Run& r) { return r.PrfFechaCorte > 0 && r.wb.splitSuspended == 0; }

}  // namespace srfs4
