#pragma once

// The render is written beside the file it goes to and takes that file's name only once whole: a file cut
// short would pass for a whole render, a failed or interrupted render must not destroy a file that was
// there, and the input may be the output itself (read while the render is written). The file it goes to
// is the one a link leads to, so the link stays; it keeps the mode the user gave it.

#include <sndfile.h>

#include <string>

namespace render {

class PendingOutput {
public:
  explicit PendingOutput(std::string path);
  ~PendingOutput();
  PendingOutput(const PendingOutput&) = delete;
  PendingOutput& operator=(const PendingOutput&) = delete;

  // Makes the file beside the output, in `info`'s format; null when it cannot be made (Failure says why).
  [[nodiscard]] SNDFILE* Open(SF_INFO info);
  // Gives the whole render the output's name; false when that fails (the render is then removed, and
  // Failure says why).
  [[nodiscard]] bool Keep();
  // Removes the render.
  void Discard();
  [[nodiscard]] const std::string& Failure() const { return mFailure; }

private:
  std::string mPath;      // where the render goes: the output, or the file a link of that name leads to
  std::string mTemporary; // beside it
  bool mCreated = false;
  SNDFILE* mFile = nullptr;
  std::string mFailure;
};

} // namespace render
