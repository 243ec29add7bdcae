#include "framework/app/standard_streams.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace iplug {

bool OpenClosedStandardStreams() {
  bool allOpen = true;
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
      continue;
    }
    // The lower descriptors are open by now, so the lowest free one is `fd` itself. Not close-on-exec:
    // programs started from here inherit their standard streams.
    const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened != fd) {
      if (opened >= 0) {
        ::close(opened);
      }
      allOpen = false;
    }
  }
  return allOpen;
}

} // namespace iplug
