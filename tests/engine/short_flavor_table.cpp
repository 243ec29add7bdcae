// Compiled, never linked, by the flavor_table_* tests: a table by flavor written one row short must not
// compile, and the same file with every row must, so that the failure is the missing row's.
#include "engine/flavor_ids.h"

namespace {

#ifdef WITH_A_ROW_SHORT
[[maybe_unused]] constexpr auto kOversampling = fe::PerFlavor<int>({2, 2, 2, 2, 2, 4, 2, 2, 2, 2});
#else
[[maybe_unused]] constexpr auto kOversampling = fe::PerFlavor<int>({2, 2, 2, 2, 2, 4, 2, 2, 2, 2, 2});
#endif

} // namespace
