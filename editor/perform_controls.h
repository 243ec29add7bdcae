#pragma once

// The controls of the perform section: the XY pad, the wah strip, the KILL, DROP and DRY hold
// buttons, the strike pad and the small chips (LATCH, SET, COMPACT, EXPAND, PERFORM).

#include "editor/perf_hold_button.h"
#include "editor/perf_strike_pad.h"
#include "editor/perf_wah_strip.h"
#include "editor/perf_xy_pad.h"
#include "editor/perform_chip.h"
