#pragma once
// The PDF printer: LPT1 as a folder that receives each printout as a PDF,
// to send by e-mail. One page of the program (up to its form feed) is one
// A4 page, in DejaVu Sans Mono, embedded, which has every Slovak letter and
// the box-drawing characters. The PDF is named after the file printed
// (faxy\f270104.txt gives f270104.pdf) and always lands in the folder itself.

#include <filesystem>
#include <memory>
#include <string>

#include "printing/printer.h"
#include "text/short_string.h"

inline constexpr const char* kPdfFontFamily = "DejaVu Sans Mono";

// The PDF's name for the file printed (a DOS name, code page 852): its last
// part with ".pdf" for its extension; "tlac.pdf" for a name without one.
std::string PdfNameFor(const ShortString& document);

std::unique_ptr<PrinterChannel> OpenPdfPrinter(const std::filesystem::path& folder, const ShortString& document);
