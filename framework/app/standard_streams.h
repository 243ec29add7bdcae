#pragma once

// Standard input, output and error of a program started with one of them closed. The first file or
// connection opened afterwards would take the free descriptor, and whatever the program then prints
// (the automation driver's echo of each result line) would be written into it: into the X server's
// connection, for instance, which drops the program for a malformed request.

namespace iplug {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed; false when one stays closed.
// Call first in main, before anything opens a file or a connection. Main thread.
[[nodiscard]] bool OpenClosedStandardStreams();

} // namespace iplug
