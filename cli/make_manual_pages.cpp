// srfs4_manpages OUTDIR DATE: writes the manual pages of srfs4 from its own
// command line, at build time: OUTDIR/man1/*.1 in English and
// OUTDIR/es/man1/*.1 in Spanish (the layout of /usr/share/man).
#include <filesystem>
#include <fstream>
#include <iostream>

#include "cli/command_line.h"
#include "cli/manual_page.h"

int main(int argc, char** argv) {
  using namespace srfs4;
  if (argc != 3) {
    std::cerr << "usage: srfs4_manpages OUTDIR YYYY-MM-DD\n";
    return 2;
  }
  const std::filesystem::path out = argv[1];
  const std::pair<const char*, Lang> languages[] = {{"man1", Lang::english()},
                                                    {"es/man1", Lang::spanish()}};
  for (const auto& [folder, lang] : languages) {
    std::unique_ptr<app::CommandLine> line = app::makeCommandLine(lang, TimeZone::utc());
    const std::filesystem::path dir = out / folder;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
      std::cerr << "srfs4_manpages: cannot create " << dir.string() << ": " << ec.message() << "\n";
      return 2;
    }
    for (const app::ManualPage& page : app::manualPages(line->app, lang, argv[2])) {
      std::ofstream file(dir / page.file, std::ios::binary);
      file << page.text;
      if (!file.flush()) {
        std::cerr << "srfs4_manpages: cannot write " << (dir / page.file).string() << "\n";
        return 2;
      }
    }
  }
  return 0;
}
