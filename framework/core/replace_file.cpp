/*
 * Writes a whole file by creating a fresh temporary beside it, filling it through WriteAll,
 * closing it and renaming it over the path. On any failure the temporary is removed and the first
 * error number is returned.
 */
#include "framework/core/replace_file.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace iplug {

namespace {

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    // An interrupted call wrote nothing and is retried; a partial write advances the pointer and
    // loops for the rest.
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      if (written == 0) {
        errno = EIO; // no progress and no error: nothing more will be written
      }
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

} // namespace

int ReplaceFile(const std::string& path, const std::uint8_t* data, std::size_t size, mode_t mode) {
  const std::string temporary = path + ".writing";
  ::unlink(temporary.c_str());
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) {
    return errno;
  }
  int error = WriteAll(fd, data, size) ? 0 : errno;
  if (::close(fd) != 0 && error == 0) {
    error = errno; // a late write error shows up here
  }
  if (error == 0 && std::rename(temporary.c_str(), path.c_str()) != 0) {
    error = errno;
  }
  if (error != 0) {
    ::unlink(temporary.c_str());
  }
  return error;
}

} // namespace iplug
