#pragma once
// Stands in for "the largest free memory block": a budget that the table
// cache, the viewer and the archive progress size themselves by. Tests set
// a small one to reach the shortage paths.

#include <cstddef>

std::size_t LargestFreeBlock();
void SetMemoryBudget(std::size_t bytes);
void ResetMemoryState();
