#pragma once

// Ctrl+C, SIGTERM or a closed terminal during a render: the render loop sees it between two calls of the
// engine, removes what it has written, and the tool then ends as killed by that signal, as a shell or a
// build expects of an interrupted program.

namespace render {

// From now on SIGINT, SIGTERM and SIGHUP are only noted (those that were ignored at start stay so).
void NoteInterruptions();
// True once one of them arrived.
[[nodiscard]] bool Interrupted();
// Ends the process by the signal that arrived. Call it only when Interrupted().
[[noreturn]] void EndAsInterrupted();

} // namespace render
