#include "lists/list_window.h"

#include "platform/console.h"

ListKey TakeListKey(bool autoMoveDue) {
  constexpr std::uint8_t kScanDown = 0x50;
  if (autoMoveDue) return {0, true, kScanDown};
  ListKey in;
  in.key = ReadKeyCode();
  if (in.key == 0) {
    in.extended = true;
    in.scan = ReadKeyCode();
  }
  return in;
}
