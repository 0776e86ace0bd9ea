// srfs4_installed_files OUTDIR DATE: writes, at build time, the files of the
// package that come from srfs4's own command line: the manual pages,
// OUTDIR/man/man1/*.1 in English and OUTDIR/man/es/man1/*.1 in Spanish (the
// layout of /usr/share/man), and the bash completion OUTDIR/completion/srfs4.
#include <filesystem>
#include <fstream>
#include <iostream>

#include "cli/bash_completion.h"
#include "cli/command_line.h"
#include "cli/manual_page.h"

int main(int argc, char** argv) {
  using namespace srfs4;
  if (argc != 3) {
    std::cerr << "usage: srfs4_installed_files OUTDIR YYYY-MM-DD\n";
    return 2;
  }
  const std::filesystem::path out = argv[1];
  const std::pair<const char*, Lang> languages[] = {{"man/man1", Lang::english()},
                                                    {"man/es/man1", Lang::spanish()}};
  for (const auto& [folder, lang] : languages) {
    std::unique_ptr<app::CommandLine> line = app::makeCommandLine(lang, TimeZone::utc());
    const std::filesystem::path dir = out / folder;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
      std::cerr << "srfs4_installed_files: cannot create " << dir.string() << ": " << ec.message() << "\n";
      return 2;
    }
    for (const app::ManualPage& page : app::manualPages(line->app, lang, argv[2])) {
      std::ofstream file(dir / page.file, std::ios::binary);
      file << page.text;
      if (!file.flush()) {
        std::cerr << "srfs4_installed_files: cannot write " << (dir / page.file).string() << "\n";
        return 2;
      }
    }
  }
  // The completion offers the English command line's words (the same in
  // every language: only the texts of --help are translated).
  std::unique_ptr<app::CommandLine> line = app::makeCommandLine(Lang::english(), TimeZone::utc());
  std::error_code ec;
  std::filesystem::create_directories(out / "completion", ec);
  std::ofstream file(out / "completion" / "srfs4", std::ios::binary);
  file << app::bashCompletion(line->app);
  if (ec || !file.flush()) {
    std::cerr << "srfs4_installed_files: cannot write " << (out / "completion" / "srfs4").string()
              << "\n";
    return 2;
  }
  return 0;
}
