#pragma once

#include "engine/last_call_memo.h"

namespace fe {

// exp2 that keeps its last argument and result: the control ticks convert the same settled log-frequencies
// to Hz again and again.
using Exp2Memo = LastCallMemo<memo_functions::Exp2>;

} // namespace fe
