// Echo of result lines on standard output for a process that follows the run live. A closed pipe, a full
// pipe or a missing descriptor never kills or blocks the host: the line is then dropped. UI thread.
#pragma once

#include <string_view>

namespace mwui {

// Writes the bytes to file descriptor `fd` without blocking and without raising SIGPIPE; true when all of
// them were written.
[[nodiscard]] bool WriteWithoutBlocking(int fd, std::string_view bytes);

void EchoToStandardOutput(std::string_view bytes);

} // namespace mwui
