#pragma once

// How a knob's value is typed in its "Enter value..." field: the field starts with the words of the
// knob's readout ("10%", "1000 Hz", "LP > BP 25%"), and typed text is read in the readout's units: a
// bare number in the readout's unit, the unit written out ("2000 Hz", "50%"), kilo for hertz ("2k",
// "2 kHz"), seconds for milliseconds ("0.5 s"), and the mode names of a TYPE knob.

#include <optional>
#include <string>
#include <string_view>

class Tarragon;

// The field's first text: the readout's. UI thread.
[[nodiscard]] std::string KnobEntryText(const Tarragon& plugin, int paramIdx, int flavor);

// The normalized value that the text names, or none when the text cannot be read. Values beyond the
// parameter's range are held at its ends. UI thread.
[[nodiscard]] std::optional<double> ParseKnobEntry(const Tarragon& plugin, int paramIdx, int flavor,
                                                   std::string_view text);
