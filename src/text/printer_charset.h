#pragma once
// The character set a printer wants, when it is not code page 852: texts are
// converted through iconv on the way out. Box-drawing characters the set
// lacks become the nearest plain -, | or +; other missing characters iconv's
// transliteration, else '?'. Control bytes (form feeds, line ends) stay.

#include <iconv.h>

#include <optional>
#include <string>
#include <string_view>

class PrinterCharset {
 public:
  // Nothing when iconv does not know the name.
  static std::optional<PrinterCharset> Open(const std::string& name);
  PrinterCharset(PrinterCharset&& other) noexcept;
  PrinterCharset& operator=(PrinterCharset&&) = delete;
  PrinterCharset(const PrinterCharset&) = delete;
  ~PrinterCharset();

  // The code page 852 bytes in the printer's set.
  std::string Convert(std::string_view cp852Bytes);

 private:
  PrinterCharset(iconv_t fromCp852, iconv_t toPrinter, iconv_t toPrinterTranslit)
      : fromCp852_(fromCp852), toPrinter_(toPrinter), toPrinterTranslit_(toPrinterTranslit) {}
  // Appends the UTF-32 characters in [in, in + size) in the printer's set.
  void AppendFromUtf32(const char32_t* in, std::size_t count, std::string& out);
  // One character the set lacks.
  void AppendMissing(char32_t c, std::string& out);

  iconv_t fromCp852_;
  iconv_t toPrinter_;
  iconv_t toPrinterTranslit_;
};
