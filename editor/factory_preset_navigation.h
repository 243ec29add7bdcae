#pragma once

// Which factory preset the present sound is: the one whose values the parameters equal, or the one last
// recalled from the editor while no state has been read since. Shared by the preset bar's name, arrows
// and menu. UI thread.

class Tarragon;

// Whether a present value v equals a stored value x: within a millionth of |x|, or of 1 for small x.
[[nodiscard]] bool PresetValueMatches(double v, double x);

// Whether a parameter counts when the present sound is compared with a stored one: PING and the perform
// parameters never do.
[[nodiscard]] bool IsSoundParam(int paramId);

// Index of the first factory preset equal to the present parameters, -1 if none.
[[nodiscard]] int FindMatchingFactoryPreset(const Tarragon& plugin);

// The matching factory preset; else the last recalled one when no state has been read since (which may
// be -1); else -1.
[[nodiscard]] int CurrentFactoryPresetIndex(const Tarragon& plugin);
