#pragma once

// Replacing a file's contents as a whole: the bytes go to "<path>.writing", which then takes the path's
// place, so a reader sees the old file or the new one, never a part. The ".writing" file is ours (one
// left by an interrupted write is removed first) and is created exclusively without following links: a
// link, FIFO or device planted under that name between the two steps makes the write fail at once,
// instead of writing through the link or waiting for a FIFO's reader.

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

namespace iplug {

// Writes the bytes to path through its ".writing" file (created with `mode`); 0 when written, else the
// system's error number of the step that failed, and then the file at path is left as it was. Any
// thread, one writer per path at a time.
[[nodiscard]] int ReplaceFile(const std::string& path, const std::uint8_t* data, std::size_t size,
                              mode_t mode);

} // namespace iplug
