#pragma once

// A clustering file with every run renumbered to match a reference.

#include "viewerstate.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>

// Writes a clustering file of the given head (N and the points, as the source file stores them)
// and every run of state aligned to reference, whole or not at all (TAtomicFile); progress(done,
// total) between blocks of rows, and with done = total when every row is written. Returns the system's reason when it
// cannot be written, else "".
[[nodiscard]] std::string WriteAlignedFile(const std::string& path, std::span<const uint8_t> head,
                                           const TViewerState& state, std::span<const uint8_t> reference,
                                           const std::function<void(int64_t, int64_t)>& progress = {});
