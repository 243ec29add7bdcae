#pragma once

#include "engine/params.h"

#include <array>

namespace fe {

// Drive steps of the makeup-gain table: DRIVE 0, 1/32, ..., 1.
inline constexpr int kMakeupSteps = 33;

using MakeupGainRow = std::array<double, kMakeupSteps>;
using MakeupGainTable = std::array<MakeupGainRow, kFlavorCount>;

// For each flavor and drive step, the gain that brings a sine of amplitude 0.25, driven and shaped by the
// flavor's drive shaper, back to the RMS it had. The shapers depend on nothing but the flavor (CHAOS's on
// BITE, measured at its default like every parameter), so the table is measured once per process, on first
// use, and shared by every engine. Any thread.
[[nodiscard]] const MakeupGainTable& MakeupGains();

} // namespace fe
