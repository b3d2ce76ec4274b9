// The PDF printer's file name: always a name in its folder, whatever the
// name of the file printed holds.
#include "printing/pdf_printer.h"

#include <gtest/gtest.h>

#include "text/cp852.h"

namespace {

struct NameCase {
  const char* document;
  const char* pdf;
};

TEST(PdfName, IsTheLastPartOfTheDocumentWithPdfForItsExtension) {
  const NameCase cases[] = {
      {"faxy\\f270104.txt", "f270104.pdf"},
      {"zostavy\\z950314.txt", "z950314.pdf"},
      {"mzdy\\mzdy.txt", "mzdy.pdf"},
      {"a:\\zaloha\\plan", "plan.pdf"},
      {"c:..\\..\\etc\\passwd", "passwd.pdf"},
      {"../../x.txt", "x.pdf"},
      {"..", "tlac.pdf"},
      {"faxy\\", "tlac.pdf"},
      {".txt", "tlac.pdf"},
      {"", "tlac.pdf"},
      {"zostavy\\súčet.txt", "súčet.pdf"},
  };
  for (const NameCase& c : cases) EXPECT_EQ(PdfNameFor(cp852::ShortFromUtf8(c.document)), c.pdf) << c.document;
}

}  // namespace
