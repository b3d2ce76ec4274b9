#pragma once
// Writing with plain system calls, for what must not go through the file
// layer: the layer's own log (a failure to log is not logged again), the
// terminal from a signal handler (only async-signal-safe calls), a child's
// input pipe, and the test seam's power cut.

#include <string_view>

// Writes every byte it can, again after EINTR; stops at the first error or
// at a write that takes nothing. True when every byte went.
bool WritePlain(int fd, std::string_view bytes);
