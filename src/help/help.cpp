#include "help/help.h"

#include "config/settings_record.h"
#include "formats/convert.h"
#include "formats/dos_text_lines.h"
#include "terminal/console.h"
#include "terminal/key_codes.h"
#include "text/cp852.h"
#include "ui/window.h"

namespace {

constexpr std::uint8_t kHighlightMark = '^';
constexpr std::uint8_t kHeaderMark = '@';

struct HelpColours {
  int textBackground, text, highlightBackground, highlight;
};

// Goes to the chapter's header: the first line whose characters 2 to 4 are
// the number. A header on the file's last line does not count.
bool FindChapter(TextLineReader& file, std::int16_t chapter) {
  const ShortString number = LongToText(chapter, 3);
  file.Rewind();
  bool matched = false;
  do {
    matched = file.ReadLine().substr(1, 3) == number;
  } while (!matched && !file.AtEnd());
  return !file.AtEnd();
}

// One line of text: a "^" shows the next character in the highlight colours.
void WriteHelpLine(const ShortString& line, const HelpColours& c) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == kHighlightMark) {
      SetColors(c.highlightBackground, c.highlight);
      continue;
    }
    WriteChar(line[i]);
    SetColors(c.textBackground, c.text);
  }
  SetColors(c.textBackground, c.text);
}

// The page: "Strana" and the number, an empty row, then the chapter's lines
// up to the next header; the file's last line is never shown.
void ShowChapter(TextLineReader& file, std::int16_t chapter, const HelpColours& c) {
  SetColors(c.textBackground, c.text);
  ClearWindow();
  WriteText("Strana "_cp + LongToText(chapter, 0));
  WriteLineEnd();
  ShortString line = "  "_cp;
  for (;;) {
    WriteHelpLine(line, c);
    WriteLineEnd();
    WriteText("  "_cp);
    line = file.ReadLine();
    if (file.AtEnd() || (!line.empty() && line[0] == kHeaderMark)) break;
  }
}

}  // namespace

void ShowHelp(std::int16_t chapter) {
  const HelpColours colours{Settings.PNHELP, Settings.FNHELP, Settings.PVHELP, Settings.FVHELP};
  TextLineReader file;
  const bool open = file.Open("help.dat"_cp);
  DrawFrame(3, 3, 76, 22, " Help programu LAMELIO "_cp,
            " PgUp-Dopredu PgDn-Dozadu ESC-Koniec"_cp + Spaces(4) + CreditText(), colours.textBackground);
  for (;;) {
    if (!open || !FindChapter(file, chapter)) {
      ShowMessage("Nenašiel som danú kapitolu v HELP súbore"_cp, 40);
      chapter = static_cast<std::int16_t>(chapter - 1);
      if (!open) return;
    }
    ShowChapter(file, chapter, colours);
    std::uint8_t key = ReadKeyCode();
    if (key == 0) {
      std::uint8_t scan = ReadKeyCode();
      if (scan == kScanPgUp) chapter = static_cast<std::int16_t>(chapter - 1);
      if (scan == kScanPgDn) chapter = static_cast<std::int16_t>(chapter + 1);
      if (chapter < 0) chapter = 0;
    } else if (key == kKeyEnter || key == kKeyEsc || key == kKeySpace) {
      return;
    }
  }
}
