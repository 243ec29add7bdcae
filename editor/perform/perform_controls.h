#pragma once

// The controls of the perform section: the XY pad, the wah strip, the KILL, DROP and DRY hold
// buttons, the strike pad and the small chips (LATCH, SET, COMPACT, EXPAND, PERFORM).

#include "editor/perform/perform_chip.h"
#include "editor/perform/perform_hold_button.h"
#include "editor/perform/perform_strike_pad.h"
#include "editor/perform/perform_wah_strip.h"
#include "editor/perform/perform_xy_pad.h"
