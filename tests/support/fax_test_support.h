#pragma once
// What the FAX tests share: the 6-byte reals worked out from the format with
// integer arithmetic (and read back by Free Pascal's own Real48 conversion),
// the bytes of blind and FAX item records built field by field, and the
// expected sheet put together line by line.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "text/cp852.h"

namespace fax_test {

using Real48 = std::array<std::uint8_t, 6>;

// A whole number of centimetres as a 6-byte real: exponent 129 + k for
// 2^k <= n < 2^(k+1), the bits of n below its top bit as the top of the
// 39-bit fraction, low byte first.
inline Real48 Real48Of(std::uint32_t n) {
  Real48 r{};
  if (n == 0) return r;
  int k = 31;
  while (((n >> k) & 1u) == 0) --k;
  std::uint64_t fraction = std::uint64_t{n - (1u << k)} << (39 - k);
  r[0] = static_cast<std::uint8_t>(129 + k);
  for (int i = 0; i < 5; ++i) r[static_cast<std::size_t>(1 + i)] = static_cast<std::uint8_t>(fraction >> (8 * i));
  return r;
}

// Free Pascal's reading of each real.
inline std::vector<double> ReadWithFreePascal(const std::vector<Real48>& reals) {
  std::string command = LAMELIO_REAL48_DECODER;
  for (const Real48& r : reals) {
    command += ' ';
    for (std::uint8_t b : r) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02X", b);
      command += hex;
    }
  }
  std::vector<double> values;
  if (std::FILE* out = popen(command.c_str(), "r")) {
    char line[64];
    while (std::fgets(line, sizeof line, out)) values.push_back(std::strtod(line, nullptr));
    pclose(out);
  }
  return values;
}

inline void PutShortText(std::string& out, std::string_view utf8, std::size_t room) {
  std::string text = cp852::FromUtf8(utf8);
  out += static_cast<char>(text.size());
  text.resize(room, '\0');
  out += text;
}

inline void PutReal(std::string& out, const Real48& r) {
  out.append(reinterpret_cast<const char*>(r.data()), r.size());
}

inline void PutInt(std::string& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A record of zaluzie.dat.
inline std::string BlindRecord(std::int32_t prev, std::int32_t next, std::uint32_t width, std::uint32_t height,
                               std::string_view colour, bool deleted = false) {
  std::string b;
  PutInt(b, static_cast<std::uint32_t>(prev), 4);
  PutInt(b, static_cast<std::uint32_t>(next), 4);
  PutReal(b, Real48Of(width));
  PutReal(b, Real48Of(height));
  PutShortText(b, colour, 5);
  b += static_cast<char>(deleted ? 1 : 0);
  return b;
}

// A record of the FAX work files.
inline std::string FaxRecord(std::string_view id, int pieces, std::uint32_t width, std::uint32_t height,
                             std::string_view colour) {
  std::string b;
  PutShortText(b, id, 6);
  PutInt(b, static_cast<std::uint32_t>(pieces), 2);
  PutReal(b, Real48Of(width));
  PutReal(b, Real48Of(height));
  PutShortText(b, colour, 5);
  return b;
}
inline std::string Separator(std::string_view id) { return FaxRecord(id, 0, 0, 0, "     "); }

// The table texts of the sheet, as written on paper.
inline std::string Row1(double w, double h, int pieces, std::string_view colour) {
  char text[64];
  std::snprintf(text, sizeof text, "│%6.2f│%6.2f│%3d│%5.*s│", w, h, pieces, static_cast<int>(colour.size()),
                colour.data());
  return text;
}
inline std::string Row2(std::string_view id, double w, double h, int pieces, std::string_view colour) {
  char text[80];
  std::snprintf(text, sizeof text, "│%-6.*s│%6.2f│%6.2f│%3d│%5.*s│", static_cast<int>(id.size()), id.data(), w, h,
                pieces, static_cast<int>(colour.size()), colour.data());
  return text;
}
inline std::string Col1(double m2, int pieces) {
  char text[64];
  std::snprintf(text, sizeof text, "│Col=%7.3fm2 poč=%3dks│", m2, pieces);
  return text;
}
inline std::string Al1(double m2, int pieces) {
  char text[64];
  std::snprintf(text, sizeof text, "│Al=%7.3f m2 poč=%3dks│", m2, pieces);
  return text;
}
inline std::string Col2(double m2, int pieces) {
  char text[64];
  std::snprintf(text, sizeof text, "│  Col=%7.3f m2  počet=%3dks │", m2, pieces);
  return text;
}
inline std::string Grand(double al, int alPieces, double col, int colPieces) {
  char text[96];
  std::snprintf(text, sizeof text, " Al =%7.3f m2  počet=%6d ks    Col=%7.3f m2  počet=%6d ks ", al, alPieces, col,
                colPieces);
  return text;
}

inline const std::string kHead1[] = {"┌──────┬──────┬───┬─────┐", "│ šírka│ výška│ ks│color│",
                                     "├──────┼──────┼───┼─────┤"};
inline const std::string kHead2[] = {"┌──────┬──────┬──────┬───┬─────┐", "│objed │ šírka│ výška│ ks│color│",
                                     "├──────┼──────┼──────┼───┼─────┤"};
inline const std::string kBottom1 = "└──────┴──────┴───┴─────┘", kRowsEnd1 = "├──────┴──────┴───┴─────┤",
                         kRowsBegin1 = "├──────┬──────┬───┬─────┤", kTotalsBottom1 = "└───────────────────────┘";
inline const std::string kBottom2 = "└──────┴──────┴──────┴───┴─────┘", kRowsEnd2 = "├──────┴──────┴──────┴───┴─────┤",
                         kRowsBegin2 = "├──────┬──────┬──────┬───┬─────┤",
                         kTotalsBottom2 = "└──────────────────────────────┘";

// The title of a page of FAX number on Monday 6 March 1995.
inline std::string Title(int fax, int page) {
  return "FAXový výstup č." + std::to_string(fax) +
         " objednávky žalúzií. Zo dňa Pondelok  6/3/1995 strana:" + std::to_string(page);
}

// The expected sheet: pages of `lines` lines, each `width` blanks, with
// texts put at column and line (both from 1); in code page 852 bytes, every
// line ended by CR LF and every page by a form feed line.
class Paper {
 public:
  Paper(int lines, int width) : lines_(lines), width_(width) { NewPage(); }
  void NewPage() {
    pages_.emplace_back(static_cast<std::size_t>(lines_), std::string(static_cast<std::size_t>(width_), ' '));
  }
  Paper& Put(int column, int line, std::string_view utf8) {
    std::string bytes = cp852::FromUtf8(utf8);
    std::string& row = pages_.back()[static_cast<std::size_t>(line - 1)];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      std::size_t at = static_cast<std::size_t>(column - 1) + i;
      if (at < row.size()) row[at] = bytes[i];
    }
    return *this;
  }
  Paper& Head(int column, bool type2) {
    for (int i = 0; i < 3; ++i) Put(column, 3 + i, type2 ? kHead2[i] : kHead1[i]);
    return *this;
  }
  std::string Bytes() const {
    std::string out;
    for (const auto& page : pages_) {
      for (const auto& line : page) out += line + "\r\n";
      out += "\f\r\n";
    }
    return out;
  }

 private:
  int lines_, width_;
  std::vector<std::vector<std::string>> pages_;
};

// Both sides in UTF-8, line by line, so that a difference reads well.
inline std::string Readable(const std::string& cp852Bytes) { return cp852::ToUtf8(cp852Bytes); }

}  // namespace fax_test
