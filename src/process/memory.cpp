/*
 * Answers from one shared, settable number; the system's real free memory is never measured.
 */
#include "process/memory.h"

namespace {
// 512 MiB: 512 * 1048576 = 536870912 bytes.
constexpr std::size_t kDefaultBudget = std::size_t(512) << 20;
std::size_t budget = kDefaultBudget;
}  // namespace

std::size_t LargestFreeBlock() { return budget; }
void SetMemoryBudget(std::size_t bytes) { budget = bytes; }
void ResetMemoryState() { budget = kDefaultBudget; }
