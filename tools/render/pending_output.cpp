#include "tools/render/pending_output.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace render {

namespace {

// The file a path leads to through every link (a relative link counts from its own folder), also one not
// made yet; none for a loop.
std::optional<std::string> Destination(std::string path) {
  constexpr int kMostLinks = 40; // as the system follows them
  for (int links = 0; links < kMostLinks; ++links) {
    char target[PATH_MAX];
    const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
    if (length < 0) {
      return path; // not a link
    }
    std::string next(target, static_cast<std::size_t>(length));
    if (next.front() != '/') {
      const auto slash = path.rfind('/');
      next = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + next;
    }
    path = std::move(next);
  }
  return std::nullopt;
}

// The mode the render gets: the file's own when there is one, else what a file created by name gets.
mode_t ModeFor(const std::string& path) {
  struct stat existing {};
  if (::stat(path.c_str(), &existing) == 0) {
    return existing.st_mode & 07777;
  }
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

} // namespace

PendingOutput::PendingOutput(std::string path) : mPath(std::move(path)) {}

PendingOutput::~PendingOutput() {
  Discard();
}

SNDFILE* PendingOutput::Open(SF_INFO info) {
  const std::optional<std::string> destination = Destination(mPath);
  if (!destination) {
    mFailure = std::strerror(ELOOP);
    return nullptr;
  }
  mPath = *destination;
  const std::string pattern = mPath + ".XXXXXX";
  mTemporary = pattern;
  const int fd = ::mkstemp(mTemporary.data());
  if (fd < 0) {
    mFailure = "cannot create the temporary file '" + pattern + "': " + std::strerror(errno);
    return nullptr;
  }
  mCreated = true;
  // mkstemp makes the file readable by its owner alone.
  if (::fchmod(fd, ModeFor(mPath)) != 0) {
    mFailure = std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  mFile = sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE);
  if (mFile == nullptr) {
    mFailure = sf_strerror(nullptr);
  }
  return mFile;
}

bool PendingOutput::Keep() {
  sf_close(mFile);
  mFile = nullptr;
  if (std::rename(mTemporary.c_str(), mPath.c_str()) != 0) {
    mFailure = std::strerror(errno);
    Discard();
    return false;
  }
  mCreated = false;
  return true;
}

void PendingOutput::Discard() {
  if (mFile != nullptr) {
    sf_close(mFile);
    mFile = nullptr;
  }
  if (mCreated) {
    std::remove(mTemporary.c_str());
    mCreated = false;
  }
}

} // namespace render
