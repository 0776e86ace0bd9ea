/*
 * Every typed reader takes its raw text from parameter(), which alone chooses the key and byte
 * flags of the look-up, and then applies one conversion. A change to the look-up therefore reaches
 * all of them.
 */
#include "step/parameters.h"

#include "core/text.h"
#include "host/host.h"

namespace srfs4 {

std::string parameter(Run& r, std::string_view name, Form form, std::string_view texts) {
  if (form == Form::A) return VARCPTGEN(r, name, texts, texts, r.CPT.Concepto, 0, 1);
  // Position 6 and length 4 select characters 6 to 9.
  return VARCPTGEN(r, name, texts, texts, sub(r.GLO.TAB_C, 6, 4), 0, 0);
}

std::string parameterText(Run& r, std::string_view name, std::size_t width, Form form,
                          std::string_view texts) {
  return fixed(parameter(r, name, form, texts), width);
}

double parameterReal(Run& r, std::string_view name, Form form, std::string_view texts) {
  return textToReal(parameter(r, name, form, texts));
}

int32_t parameterLong(Run& r, std::string_view name, Form form, std::string_view texts) {
  return textToLong(parameter(r, name, form, texts));
}

int parameterShort(Run& r, std::string_view name, Form form, std::string_view texts) {
  // Converted as a LONG first, then narrowed.
  return toShort(textToLong(parameter(r, name, form, texts)));
}

double parameterDiv100(Run& r, std::string_view name, Form form, std::string_view texts) {
  // The last argument is a power of ten: -2 turns "12.345678" into 0.12345678.
  return textToRealScaled(parameter(r, name, form, texts), -2);
}

double parameterTimes100(Run& r, std::string_view name, Form form, std::string_view texts) {
  return textToRealScaled(parameter(r, name, form, texts), 2);
}

}  // namespace srfs4
