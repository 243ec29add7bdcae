#include "framework/app/standard_streams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace iplug {
namespace {

bool IsDevNull(int fd) {
  struct stat open {
  }, null{};
  return ::fstat(fd, &open) == 0 && ::stat("/dev/null", &null) == 0 && S_ISCHR(open.st_mode) &&
         open.st_rdev == null.st_rdev;
}

// In a child (the test's own streams stay as they are): closes the descriptors named, mends them, and
// exits 0 only when the closed ones are /dev/null, the open ones untouched, and the next file opened
// lands above 2.
int RunInChild(const std::string& closed) {
  const pid_t child = ::fork();
  if (child == 0) {
    const int keep = ::open("/dev/zero", O_RDONLY); // stands in for what an open stream was before
    bool ok = keep > 2;
    for (const char c : closed) {
      ::close(c - '0');
    }
    for (int fd = 0; fd <= 2; ++fd) {
      if (closed.find(static_cast<char>('0' + fd)) == std::string::npos) {
        ::dup2(keep, fd);
      }
    }
    ok = OpenClosedStandardStreams() && ok;
    for (int fd = 0; fd <= 2; ++fd) {
      const bool wasClosed = closed.find(static_cast<char>('0' + fd)) != std::string::npos;
      ok = ok && (wasClosed ? IsDevNull(fd) : !IsDevNull(fd) && ::fcntl(fd, F_GETFD) != -1);
    }
    const int next = ::open("/dev/null", O_RDONLY);
    ::_exit(ok && next > 2 ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(StandardStreams, ClosedOnesAreOpenedOnDevNullAndOpenOnesLeftAlone) {
  for (const std::string closed : {"", "0", "1", "2", "01", "12", "02", "012"}) {
    EXPECT_EQ(RunInChild(closed), 0) << "closed: \"" << closed << "\"";
  }
}

} // namespace
} // namespace iplug
