// The bytes of an import file as UTF-8 text: byte-order marks, UTF-16 and
// other encodings converted with the C library's iconv, a piece at a time.
#include <errno.h>
#include <iconv.h>

#include <algorithm>
#include <cstdio>

#include "importing/importing_internal.h"
#include "core/text.h"
#include "i18n/lang.h"

namespace srfs4::app {
namespace {

constexpr std::size_t kPiece = 64 * 1024;

std::string hexByte(unsigned char b) {
  char s[8];
  std::snprintf(s, sizeof s, "0x%02X", b);
  return s;
}

bool isUtf8Name(const std::string& e) {
  std::string u = upper(e);
  u.erase(std::remove(u.begin(), u.end(), '-'), u.end());
  return u == "UTF8";
}

}  // namespace

ImportSource::~ImportSource() {
  if (cd_) iconv_close(static_cast<iconv_t>(cd_));
}

bool ImportSource::readRaw(std::string& out) {
  if (!head_.empty()) {
    out += head_;
    head_.clear();
    return true;
  }
  if (ended_) return false;
  char buf[kPiece];
  in_.read(buf, sizeof buf);
  std::streamsize n = in_.gcount();
  if (n <= 0) {
    ended_ = true;
    return false;
  }
  out.append(buf, static_cast<std::size_t>(n));
  return true;
}

bool ImportSource::open(const std::string& encoding, const Lang& lang, std::string& error) {
  lang_ = &lang;
  char buf[4];
  in_.read(buf, sizeof buf);
  head_.assign(buf, static_cast<std::size_t>(std::max<std::streamsize>(0, in_.gcount())));
  auto starts = [&](const char* mark, std::size_t n) { return head_.compare(0, n, mark, n) == 0; };
  std::string from;
  if (starts("\xEF\xBB\xBF", 3)) {
    head_.erase(0, 3);
    if (!encoding.empty() && !isUtf8Name(encoding)) {
      error = tr(lang,
                 "the file starts with the mark of UTF-8 text: it is UTF-8 already; "
                 "import it without --encoding");
      return false;
    }
  } else if (starts("\xFF\xFE", 2) || starts("\xFE\xFF", 2)) {
    from = head_[0] == '\xFF' ? "UTF-16LE" : "UTF-16BE";
    head_.erase(0, 2);
  } else if (!encoding.empty()) {
    if (!isUtf8Name(encoding)) from = encoding;
  } else if (head_.size() == 4 && ((head_[1] == '\0' && head_[3] == '\0' && head_[0] != '\0') ||
                                   (head_[0] == '\0' && head_[2] == '\0' && head_[1] != '\0'))) {
    error = trf(lang,
                "the file looks like UTF-16 text without the mark that says so: import it with "
                "--encoding {}, or save it from the spreadsheet as \"CSV UTF-8\"",
                head_[1] == '\0' ? "UTF-16LE" : "UTF-16BE");
    return false;
  }
  if (!from.empty()) {
    iconv_t cd = iconv_open("UTF-8", from.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) {
      error = trf(lang,
                  "unknown encoding '{}': name one that iconv knows (windows-1252, iso-8859-1, "
                  "utf-16; iconv -l lists them)",
                  from);
      return false;
    }
    cd_ = cd;
    from_ = from;
  }
  return true;
}

bool ImportSource::read(std::string& out, std::string& error) {
  if (!cd_) return readRaw(out);
  bool got = readRaw(pending_);
  if (!got && pending_.empty()) return false;
  const std::size_t before = out.size();
  out.resize(before + pending_.size() * 4 + 16);
  char* inPtr = pending_.data();
  std::size_t inLeft = pending_.size();
  char* outPtr = out.data() + before;
  std::size_t outLeft = out.size() - before;
  std::size_t r = iconv(static_cast<iconv_t>(cd_), &inPtr, &inLeft, &outPtr, &outLeft);
  const int err = r == static_cast<std::size_t>(-1) ? errno : 0;
  out.resize(out.size() - outLeft);
  line_ += static_cast<long>(std::count(out.begin() + static_cast<long>(before), out.end(), '\n'));
  pending_.erase(0, pending_.size() - inLeft);
  if (err == EILSEQ || (err == EINVAL && !got)) {
    error =
        trf(*lang_,
            "line {}: the byte {} is not {} text: name the file's real encoding with --encoding",
            line_, hexByte(static_cast<unsigned char>(pending_.empty() ? 0 : pending_[0])), from_);
    return false;
  }
  if (err != 0 && err != EINVAL && err != E2BIG) {
    error = trf(*lang_, "line {}: the text cannot be converted from {}", line_, from_);
    return false;
  }
  return true;
}

}  // namespace srfs4::app
