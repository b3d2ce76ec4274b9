#include "text/printer_charset.h"

#include <locale.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <utility>
#include <vector>

namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// UTF-32 in the machine's own byte order, so a character is one char32_t.
constexpr const char* kUtf32 = std::endian::native == std::endian::little ? "UTF-32LE" : "UTF-32BE";

// The box-drawing lines that run across and down; every other box-drawing
// character is a corner, a tee or a cross.
constexpr std::array<char32_t, 9> kAcross = {0x2500, 0x2501, 0x2504, 0x2505, 0x2508, 0x2509, 0x254C, 0x254D, 0x2550};
constexpr std::array<char32_t, 9> kDown = {0x2502, 0x2503, 0x2506, 0x2507, 0x250A, 0x250B, 0x254E, 0x254F, 0x2551};

// The plain character nearest to a box-drawing one.
char PlainBoxCharacter(char32_t c) {
  if (std::ranges::find(kAcross, c) != kAcross.end()) return '-';
  if (std::ranges::find(kDown, c) != kDown.end()) return '|';
  return '+';
}

// iconv's transliteration follows the character type of the locale in use;
// C.UTF-8 gives it the same table however the program was started.
class TransliterationLocale {
 public:
  TransliterationLocale() : locale_(newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0))) {
    if (locale_ != static_cast<locale_t>(0)) previous_ = uselocale(locale_);
  }
  ~TransliterationLocale() {
    if (locale_ == static_cast<locale_t>(0)) return;
    uselocale(previous_);
    freelocale(locale_);
  }
  TransliterationLocale(const TransliterationLocale&) = delete;
  TransliterationLocale& operator=(const TransliterationLocale&) = delete;

 private:
  locale_t locale_;
  locale_t previous_ = static_cast<locale_t>(0);
};

bool IsBoxDrawing(char32_t c) { return c >= 0x2500 && c <= 0x257F; }

// Runs one iconv call over the whole input; false at a character the target lacks (in points at it).
bool Run(iconv_t cd, const char*& in, std::size_t& inLeft, std::string& out) {
  while (inLeft > 0) {
    char buffer[1024];
    char* to = buffer;
    std::size_t toLeft = sizeof buffer;
    char* from = const_cast<char*>(in);
    std::size_t r = iconv(cd, &from, &inLeft, &to, &toLeft);
    int error = errno;
    in = from;
    out.append(buffer, static_cast<std::size_t>(to - buffer));
    if (r != static_cast<std::size_t>(-1)) continue;
    if (error == E2BIG) continue;
    return false;  // EILSEQ, or EINVAL for a cut character: the caller deals with it
  }
  return true;
}

}  // namespace

std::optional<PrinterCharset> PrinterCharset::Open(const std::string& name) {
  if (name.empty()) return std::nullopt;
  iconv_t from = iconv_open(kUtf32, "CP852");
  iconv_t to = iconv_open(name.c_str(), kUtf32);
  iconv_t translit = iconv_open((name + "//TRANSLIT").c_str(), kUtf32);
  if (from == kNoConverter || to == kNoConverter || translit == kNoConverter) {
    for (iconv_t cd : {from, to, translit})
      if (cd != kNoConverter) iconv_close(cd);
    return std::nullopt;
  }
  return PrinterCharset(from, to, translit);
}

PrinterCharset::PrinterCharset(PrinterCharset&& other) noexcept
    : fromCp852_(std::exchange(other.fromCp852_, kNoConverter)),
      toPrinter_(std::exchange(other.toPrinter_, kNoConverter)),
      toPrinterTranslit_(std::exchange(other.toPrinterTranslit_, kNoConverter)) {}

PrinterCharset::~PrinterCharset() {
  for (iconv_t cd : {fromCp852_, toPrinter_, toPrinterTranslit_})
    if (cd != kNoConverter) iconv_close(cd);
}

std::string PrinterCharset::Convert(std::string_view cp852Bytes) {
  if (cp852Bytes.empty()) return {};
  // Every byte of code page 852 is a character, so the first step never stops.
  std::string utf32;
  const char* in = cp852Bytes.data();
  std::size_t inLeft = cp852Bytes.size();
  Run(fromCp852_, in, inLeft, utf32);
  std::vector<char32_t> characters(utf32.size() / sizeof(char32_t));
  std::memcpy(characters.data(), utf32.data(), characters.size() * sizeof(char32_t));
  std::string out;
  AppendFromUtf32(characters.data(), characters.size(), out);
  return out;
}

void PrinterCharset::AppendFromUtf32(const char32_t* characters, std::size_t count, std::string& out) {
  const char* in = reinterpret_cast<const char*>(characters);
  std::size_t inLeft = count * sizeof(char32_t);
  while (!Run(toPrinter_, in, inLeft, out)) {
    AppendMissing(*reinterpret_cast<const char32_t*>(in), out);
    in += sizeof(char32_t);
    inLeft -= sizeof(char32_t);
  }
}

void PrinterCharset::AppendMissing(char32_t c, std::string& out) {
  if (IsBoxDrawing(c)) {
    const char32_t plain = static_cast<char32_t>(PlainBoxCharacter(c));
    const char* in = reinterpret_cast<const char*>(&plain);
    std::size_t inLeft = sizeof plain;
    if (Run(toPrinter_, in, inLeft, out)) return;
  }
  const char* in = reinterpret_cast<const char*>(&c);
  std::size_t inLeft = sizeof c;
  std::size_t before = out.size();
  {
    TransliterationLocale locale;
    if (Run(toPrinterTranslit_, in, inLeft, out) && out.size() > before) return;
  }
  out.resize(before);
  const char32_t question = U'?';
  in = reinterpret_cast<const char*>(&question);
  inLeft = sizeof question;
  Run(toPrinter_, in, inLeft, out);
}
