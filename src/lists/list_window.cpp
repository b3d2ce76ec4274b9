/*
 * Feeds list windows automatic Downs or keys from the keyboard.
 */
#include "lists/list_window.h"

#include "terminal/console.h"
#include "terminal/key_codes.h"

ListKey TakeListKey(bool autoMoveDue) {
  if (autoMoveDue) return {0, true, kScanDown};
  ListKey in;
  in.key = ReadKeyCode();
  if (in.key == 0) {
    in.extended = true;
    // Left unread, the scan code would pass for the next key.
    in.scan = ReadKeyCode();
  }
  return in;
}
