#pragma once
// The disk message (text/shared_texts.h) for the cause of the file layer's
// latest failure, for the rooms that show it.

#include "text/short_string.h"

namespace shared_text {

ShortString DiskWriteError();

}  // namespace shared_text
