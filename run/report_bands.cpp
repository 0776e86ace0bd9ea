// The bands' texts at the positions of the report layout.
#include "run/report_bands.h"

#include "core/picture.h"

namespace srfs4 {

namespace {

// Where each detail field stands: line, position and, for an amount, the
// width of its picture in digits (a date of "d6." is right-aligned too).
struct FieldPlace {
  // Relative to the band's top: 0 is the first detail line, 156 the second.
  double y, x;
  double pictureChars;  // 0 = a text, left at its position
};
// Indexed by detail field: 0 to 12 stand on the first line, 13 to 22 on the second. The order must
// match DetailTexts, isMoneyField and kPictures in totalsBand. A missing entry would still compile
// and put its field at 0, 0.
constexpr FieldPlace kDetailPlaces[kDetailFields] = {
    {0, 73, 0},      {0, 896, 0},     {0, 3229, 0},    {0, 3521, 0},    {0, 3917, 5},
    {0, 4250, 5},    {0, 4604, 15},   {0, 5563, 15},   {0, 6521, 15},   {0, 7448, 13},
    {0, 8281, 12},   {0, 9042, 12},   {0, 9802, 12},   {156, 2896, 15}, {156, 3813, 12},
    {156, 4583, 15}, {156, 5500, 15}, {156, 6385, 15}, {156, 7313, 15}, {156, 8229, 13},
    {156, 9021, 9},  {156, 9604, 10}, {156, 10198, 5},
};

// Takes x before y, while FieldPlace and Caption store y first; swapped arguments compile
// silently, both being double.
Text plain(double x, double y, std::string text) {
  Text t;
  t.x = x;
  t.y = y;
  t.text = std::move(text);
  return t;
}

// Shared by detailBand and totalsBand, so that a total lines up with its column. Field 6 is
// right-aligned at x 4604 in a box of 15 digits; field 0 stays left at x 73. The index is not
// checked and must be below kDetailFields.
Text field(std::size_t i, std::string text) {
  const FieldPlace& p = kDetailPlaces[i];
  Text t = plain(p.x, p.y, std::move(text));
  if (p.pictureChars > 0) {
    t.align = Align::Right;
    t.boxChars = p.pictureChars;
  }
  return t;
}

// The date and the time of the header stand right-aligned in one field
// width ("d6."), so that they line up and keep clear of their captions.
Text dateOrTime(double x, double y, std::string text) {
  Text t = plain(x, y, std::move(text));
  t.align = Align::Right;
  t.boxChars = 10;
  return t;
}

}  // namespace

std::string pageOfPages(int page, int pages) {
  return picturePage(page) + " de " + std::to_string(pages);
}

std::vector<Text> headerBand(const ReportHeader& h, int page, int pages, bool captions) {
  Text title = plain(4250, 42, "Cálculo Semestral de Retención en la Fuente");
  title.title = true;
  Text user = plain(1583, 365, h.usuario);
  // The width ends at 1583 + 1563 = 3146, well before "Del :" at 4448 on nearly the same line.
  user.clipWidth = 1563;
  Text uvt = plain(4948, 500, h.uvt);
  uvt.align = Align::Right;
  uvt.boxChars = 10;
  std::vector<Text> t = {
      plain(115, 21, h.empresa),
      plain(9396, 21, pageOfPages(page, pages)),
      title,
      plain(115, 198, "Sistema - Karvel"),
      plain(9302, 198, "Fecha :"),
      dateOrTime(9656, 198, h.fecha),
      plain(4448, 333, "Del :"),
      plain(4750, 333, h.fi),
      plain(5615, 333, "Al :"),
      plain(5865, 333, h.ff),
      plain(115, 365, "Ref - SRFS4"),
      user,
      plain(9365, 365, "Hora :"),
      dateOrTime(9656, 365, h.hora),
      plain(4302, 500, "Valor UVT :"),
      uvt,
      plain(5677, 500, "Para el Año :"),
      plain(6417, 500, h.ano),
  };
  // Under the title, where the header has room: a simulated run's pages can
  // never pass for the record of stored percentages.
  if (h.simulation) {
    // Shares the title's x and sits between the title (y 42) and the date range (y 333).
    Text mark = plain(4250, 198, "SIMULACIÓN - no se guardó ningún porcentaje");
    mark.title = true;
    t.push_back(mark);
  }
  // The simulation mark is already added here, so pages without captions carry it too.
  if (!captions) return t;
  struct Caption {
    double y, x;
    const char* text;
  };
  // The rows at 896 and 1052 head the first detail line, those at 1281 and 1417 the second. These
  // positions are not derived from kDetailPlaces: moving a column means changing both tables.
  static constexpr Caption kCaptions[] = {
      {896, 3146, "Procedimiento"},
      {896, 3990, "Porcentaje"},
      {896, 5667, "Ded. sin Tope"},
      {896, 6604, "Ded. con Tope"},
      {896, 8667, "Variables y/o Deducciones"},
      {1052, 73, "Empleado"},
      {1052, 896, "Apellidos         Nombre"},
      {1052, 3198, "Ant."},
      {1052, 3490, "Act."},
      {1052, 3990, "Ant."},
      {1052, 4313, "Act."},
      {1052, 4740, "Devengados"},
      {1052, 5760, "AFP - FSP"},
      {1052, 6698, "AFC - APV"},
      {1052, 7719, "Salud"},
      {1052, 8354, "Vivienda"},
      {1052, 9073, "Salud Prep"},
      {1052, 9813, "Dependiente"},
      {1281, 4010, "Salario"},
      {1281, 4917, "Total"},
      {1281, 5854, "Tope"},
      {1281, 6521, "Total Deduc."},
      {1281, 7615, "Base "},
      {1281, 8490, "Base"},
      {1281, 9167, "Base"},
      {1281, 9750, "Fecha"},
      {1417, 3177, "Base "},
      {1417, 3979, "Excento"},
      {1417, 4708, "Deducciones"},
      {1417, 5656, "Deducciones"},
      {1417, 6719, "Final"},
      {1417, 7531, "Gravable"},
      {1417, 8510, "Mes"},
      {1417, 9188, "UVT"},
      {1417, 9625, "Antiguedad"},
      {1417, 10188, "Divisor"},
  };
  for (const Caption& c : kCaptions) t.push_back(plain(c.x, c.y, c.text));
  return t;
}

// An empty value still yields a text, so the result holds kDetailFields entries in field order.
std::vector<Text> detailBand(const DetailTexts& d) {
  std::vector<Text> t;
  t.reserve(kDetailFields);
  for (std::size_t i = 0; i < kDetailFields; ++i) t.push_back(field(i, d[i]));
  return t;
}

std::vector<Text> totalsBand(const ReportDetails& details) {
  // Indexed like kDetailPlaces, and the digits repeat its box widths (field 6 has "N15" and 15). A
  // field that isMoneyField accepts needs a picture here.
  static constexpr const char* kPictures[kDetailFields] = {
      "",    "",    "",    "",    "",    "",    "N15", "N15", "N15", "N13", "n12", "n12",
      "n12", "n15", "n12", "n15", "n15", "n15", "n15", "n13", "",    "",    ""};
  std::vector<Text> t;
  Text label = plain(73, 40, "Totales");
  label.bold = true;
  t.push_back(label);
  std::size_t n = details.size();
  std::string count = picture(static_cast<double>(n), "n15");
  // The padding is dropped so that the count starts exactly at x 896.
  count = count.substr(count.find_first_not_of(' '));
  t.push_back(plain(896, 40, count + (n == 1 ? " empleado" : " empleados")));
  for (std::size_t i = 0; i < kDetailFields; ++i) {
    if (!isMoneyField(i)) continue;
    std::string s = picture(details.total(i).toReal(), kPictures[i]);
    std::size_t first = s.find_first_not_of(' ');
    // field() does the right alignment, so the picture's leading blanks are not needed. An
    // all-blank picture becomes an empty text, because substr(npos) would throw.
    Text f = field(i, first == std::string::npos ? std::string() : s.substr(first));
    // Lowers both lines to match the label at 40: the first line's totals stand at 40, the
    // second's at 156 + 40 = 196.
    f.y += 40;
    f.bold = true;
    t.push_back(f);
  }
  return t;
}

}  // namespace srfs4
