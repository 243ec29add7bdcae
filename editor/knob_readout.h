#pragma once

// What a knob says about its value: the readout's words, the names of the TYPE scale and the
// caption that changes with the context.

#include <string>

class Tarragon;

// {low end, middle, high end} of a flavor's TYPE sweep; middle is null where the sweep has none.
struct TypeModeNameRow {
  const char* low;
  const char* middle;
  const char* high;
};
[[nodiscard]] const TypeModeNameRow& TypeModeNames(int flavor);

[[nodiscard]] bool IsTypeLike(int paramIdx);

// What a knob's readout counts in.
enum class ReadoutUnit { Speed, Hz, Percent, TypeBlend, Display };
[[nodiscard]] ReadoutUnit ReadoutUnitOf(int paramIdx);

// The readout text of a knob of paramIdx at the plug-in's present values. UI thread.
[[nodiscard]] std::string KnobReadoutText(const Tarragon& plugin, int paramIdx, int flavor);

// The caption under a knob: SPEED names what it times, ACID's TYPE and GATE's CUTOFF are renamed,
// else the label. UI thread.
[[nodiscard]] const char* KnobCaption(const Tarragon& plugin, int paramIdx, const char* label, int flavor);
