/*
 * Turns a print job into an A4 PDF: lines are only gathered while printing runs, and the document
 * is made when the job ends. Finishing checks the folder, starts a replacement file, splits the
 * lines into pages at form feeds, picks one type size for the whole job and lets cairo write
 * through a sink into that file, which is committed last. After a failure the lines stay, so
 * finishing can be tried again.
 */
#include "printing/pdf_printer.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "files/program_log.h"
#include "files/replace_file.h"
#include "text/cp852.h"

namespace fs = std::filesystem;

namespace {

// A4 in points, the blank border around the text, and the type: 10 points
// unless the widest line or the longest page needs it smaller.
constexpr double kPageWidth = 595.28, kPageHeight = 841.89;
constexpr double kBorder = 36;
constexpr double kLargestFontSize = 10;
constexpr double kLineHeight = 1.2;  // of the font size
constexpr std::size_t kMessageRoom = 78;

using Page = std::vector<std::string>;  // lines in UTF-8

bool IsBlank(std::string_view line) { return line.find_first_not_of(' ') == std::string_view::npos; }

// A line of code page 852 as the page shows it: control bytes as blanks, no blanks at its end.
std::string PageText(std::string_view bytes) {
  std::string text;
  for (unsigned char b : bytes) cp852::AppendUtf8(text, b < 32 || b == 127 ? U' ' : cp852::ToUnicode(b));
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The program's pages: a form feed ends one, as on paper. The blanks before
// a form feed and an empty rest of its line are no line of their own, and
// the empty page after the closing form feed is no page.
std::vector<Page> SplitPages(const std::vector<std::string>& lines) {
  // Starts with one page so that pages.back() exists; a job without lines gives a single empty
  // page.
  std::vector<Page> pages(1);
  for (std::string_view rest : lines) {
    bool afterFeed = false;
    for (std::size_t feed; (feed = rest.find('\f')) != std::string_view::npos; rest.remove_prefix(feed + 1)) {
      if (!IsBlank(rest.substr(0, feed))) pages.back().push_back(PageText(rest.substr(0, feed)));
      pages.emplace_back();
      afterFeed = true;
    }
    // A blank line without a form feed still counts, since it holds vertical space on the page.
    if (!afterFeed || !IsBlank(rest)) pages.back().push_back(PageText(rest));
  }
  // Drops one page at most: a job that ends in two form feeds keeps a blank last page.
  if (pages.size() > 1 && pages.back().empty()) pages.pop_back();
  return pages;
}

std::size_t CodePoints(std::string_view utf8) {
  // Skips UTF-8 continuation bytes (10xxxxxx), so the two bytes of č count as one column.
  return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// The libraries' objects, each freed by its own call.
template <auto Free>
struct FreedBy {
  template <typename T>
  void operator()(T* object) const {
    Free(object);
  }
};
template <typename T, auto Free>
using Owned = std::unique_ptr<T, FreedBy<Free>>;
using OwnedLayout = Owned<PangoLayout, g_object_unref>;

// Where cairo's PDF goes: the replacement of the PDF file.
struct Sink {
  // Borrowed; it must outlive the surface, which can still write while it is destroyed on an early
  // return from Render.
  ReplaceFile* file;
  int error = 0;
};

cairo_status_t WriteToSink(void* closure, const unsigned char* data, unsigned int length) {
  auto* sink = static_cast<Sink*>(closure);
  if (sink->file->Write(data, length)) return CAIRO_STATUS_SUCCESS;
  // cairo keeps only a general write error, so the errno is saved here for Render's message.
  sink->error = errno;
  return CAIRO_STATUS_WRITE_ERROR;
}

ShortString Shown(std::string_view utf8) { return cp852::ShortFromUtf8(utf8); }

// One job, written by Finish alone: no destructor does it, so a channel dropped before Finish
// leaves no PDF.
class PdfPrinter final : public PrinterChannel {
 public:
  PdfPrinter(fs::path folder, const ShortString& document)
      : folder_(std::move(folder)), target_(folder_ / PdfNameFor(document)), title_(cp852::ToUtf8(document)) {}

  bool WriteLine(std::string_view bytes) override {
    lines_.emplace_back(bytes);
    return true;
  }

  bool Finish() override {
    if (done_) return true;
    struct stat st {};
    // A path that exists but is no folder sets no errno, hence ENOTDIR below.
    const int found = stat(folder_.c_str(), &st) == 0 ? 0 : errno;
    if (found != 0 || !S_ISDIR(st.st_mode))
      return Fail("chýba priečinok "_cp + Shown(folder_.string()), std::strerror(found != 0 ? found : ENOTDIR));
    ReplaceFile file(target_);
    if (!file.Create()) return Fail("nedá sa zapísať "_cp + Shown(target_.string()), std::strerror(errno));
    Sink sink{&file};
    if (!Render(sink)) return false;
    if (!file.Commit()) return Fail("nedá sa zapísať "_cp + Shown(target_.string()), std::strerror(errno));
    done_ = true;
    return true;
  }

  ShortString FailureReason() const override { return reason_; }

  ShortString Outcome() const override {
    if (!done_) return {};
    const ShortString said = "PDF uložené: "_cp;
    ShortString where = Shown(fs::absolute(target_).lexically_normal().string());
    // Keeps the end of a long path, where the file name is: the prefix's 13 characters and the 3
    // dots leave 62 of the 78 for it.
    if (said.size() + where.size() > kMessageRoom)
      where = "..."_cp + where.substr(where.size() - (kMessageRoom - said.size() - 3));
    return said + where;
  }

 private:
  // The pages into the sink; false with the reason when cairo, pango or the disk fails.
  bool Render(Sink& sink) {
    const std::vector<Page> pages = SplitPages(lines_);
    // Both start at 1 so that an empty job does not divide by zero below.
    std::size_t columns = 1, rows = 1;
    for (const Page& page : pages) {
      rows = std::max(rows, page.size());
      for (const std::string& line : page) columns = std::max(columns, CodePoints(line));
    }

    Owned<cairo_surface_t, cairo_surface_destroy> surface(
        cairo_pdf_surface_create_for_stream(WriteToSink, &sink, kPageWidth, kPageHeight));
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, title_.c_str());
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "Lamelio");
    Owned<cairo_t, cairo_destroy> cr(cairo_create(surface.get()));
    OwnedLayout layout(pango_cairo_create_layout(cr.get()));
    Owned<cairo_font_options_t, cairo_font_options_destroy> options(cairo_font_options_create());
    cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);  // exact widths, not pixels
    pango_cairo_context_set_font_options(pango_layout_get_context(layout.get()), options.get());

    Owned<PangoFontDescription, pango_font_description_free> font(pango_font_description_from_string(kPdfFontFamily));
    pango_font_description_set_absolute_size(font.get(), kLargestFontSize * PANGO_SCALE);
    if (!HasFamily(layout.get(), font.get())) return Fail("chýba písmo "_cp + Shown(kPdfFontFamily), "fontconfig");
    pango_layout_set_font_description(layout.get(), font.get());
    // Ten zeros stand for every character, which holds for a font of fixed pitch. At 10 points, a
    // width of 60 points gives an advance of 0.6.
    pango_layout_set_text(layout.get(), "0000000000", -1);
    int width = 0, height = 0;
    pango_layout_get_size(layout.get(), &width, &height);
    const double advance = width / (10.0 * PANGO_SCALE * kLargestFontSize);  // of one character, per point of size

    // The smallest limit wins. With an advance of 0.6, 132 columns allow 523.28 / 79.2 = 6.6
    // points, while 80 columns allow 10.9 and stay at 10; 66 rows allow 769.89 / 79.2 = 9.7.
    const double size = std::min({kLargestFontSize, (kPageWidth - 2 * kBorder) / (advance * double(columns)),
                                  (kPageHeight - 2 * kBorder) / (kLineHeight * double(rows))});
    pango_font_description_set_absolute_size(font.get(), size * PANGO_SCALE);
    pango_layout_set_font_description(layout.get(), font.get());
    for (const Page& page : pages) {
      for (std::size_t i = 0; i < page.size(); ++i) {
        cairo_move_to(cr.get(), kBorder, kBorder + double(i) * kLineHeight * size);
        pango_layout_set_text(layout.get(), page[i].data(), static_cast<int>(page[i].size()));
        pango_cairo_show_layout(cr.get(), layout.get());
      }
      cairo_show_page(cr.get());
    }
    layout.reset();
    cr.reset();
    // Finishing writes out the rest of the PDF, so the status is read only afterwards: a full disk
    // may show no earlier.
    cairo_surface_finish(surface.get());
    const cairo_status_t status = cairo_surface_status(surface.get());
    if (status == CAIRO_STATUS_SUCCESS) return true;
    if (sink.error != 0) return Fail("nedá sa zapísať "_cp + Shown(target_.string()), std::strerror(sink.error));
    return Fail("PDF sa nedá vytvoriť: "_cp + Shown(cairo_status_to_string(status)), "cairo");
  }

  // Whether fontconfig has the font itself, not only a stand-in for it.
  static bool HasFamily(PangoLayout* layout, const PangoFontDescription* wanted) {
    // pango may load another family in place of a missing one, so a loaded font alone proves
    // nothing and its name is compared.
    PangoFont* font = pango_context_load_font(pango_layout_get_context(layout), wanted);
    if (font == nullptr) return false;
    Owned<PangoFontDescription, pango_font_description_free> found(pango_font_describe(font));
    g_object_unref(font);
    const char* family = pango_font_description_get_family(found.get());
    return family != nullptr && g_ascii_strcasecmp(family, kPdfFontFamily) == 0;
  }

  // Returns false so that callers can return its result; the detail goes only to the log, the
  // reason also to FailureReason.
  bool Fail(const ShortString& reason, std::string_view detail) {
    reason_ = reason;
    AppendToProgramLog("LPT1: " + cp852::ToUtf8(reason), target_.string() + ": " + std::string(detail));
    return false;
  }

  // folder_ must stay declared before target_: the constructor moves its parameter into folder_
  // and then builds target_ from the member.
  fs::path folder_, target_;
  std::string title_;
  std::vector<std::string> lines_;
  bool done_ = false;
  ShortString reason_;
};

}  // namespace

std::string PdfNameFor(const ShortString& document) {
  std::string name = cp852::ToUtf8(document);
  // The folder part goes first, so that a dot in a folder's name is not taken for the extension:
  // C:\A.B\LIST.TXT becomes LIST.pdf.
  if (std::size_t cut = name.find_last_of("\\/:"); cut != std::string::npos) name.erase(0, cut + 1);
  if (std::size_t dot = name.rfind('.'); dot != std::string::npos) name.erase(dot);
  // Also true of an empty name, as left by "A:" or ".TXT"; both become tlac.pdf.
  if (name.find_first_not_of('.') == std::string::npos) name = "tlac";
  return name + ".pdf";
}

// Touches no disk yet: a missing folder shows only at Finish.
std::unique_ptr<PrinterChannel> OpenPdfPrinter(const fs::path& folder, const ShortString& document) {
  return std::make_unique<PdfPrinter>(folder, document);
}
