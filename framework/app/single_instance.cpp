#include "framework/app/single_instance.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace iplug {

namespace {

constexpr char kRaiseRequest[] = "raise\n";

socklen_t AbstractAddress(const std::string& name, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  // sun_path[0] stays NUL: the abstract namespace, no file to clean up after a crash.
  const std::size_t length = std::min(name.size(), sizeof(address.sun_path) - 1);
  std::memcpy(address.sun_path + 1, name.data(), length);
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
}

bool PeerIsThisUser(int fd) {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && credentials.uid == ::getuid();
}

} // namespace

SingleInstance::SingleInstance(const std::string& lockPath, const std::string& socketName)
    : mSocketName(socketName) {
  if (!lockPath.empty()) {
    mLockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (mLockFd >= 0 && ::flock(mLockFd, LOCK_EX | LOCK_NB) != 0) {
      const bool held = errno == EWOULDBLOCK;
      ::close(mLockFd);
      mLockFd = -1;
      if (held) {
        mRole = Role::Secondary;
        return;
      }
    }
  }
  mListenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (mListenFd < 0) {
    return;
  }
  sockaddr_un address{};
  const socklen_t size = AbstractAddress(mSocketName, address);
  if (::bind(mListenFd, reinterpret_cast<const sockaddr*>(&address), size) != 0 ||
      ::listen(mListenFd, 4) != 0) {
    const bool inUse = errno == EADDRINUSE;
    ::close(mListenFd);
    mListenFd = -1;
    // With the lock held the name is someone else's (we run, just without a raise channel); without a
    // lock file the name is the only sign of a running copy.
    if (inUse && mLockFd < 0) {
      mRole = Role::Secondary;
    }
  }
}

SingleInstance::~SingleInstance() {
  if (mListenFd >= 0) {
    ::close(mListenFd);
  }
  if (mLockFd >= 0) {
    ::close(mLockFd); // releases the lock
  }
}

bool SingleInstance::AskPrimaryToRaise() const {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return false;
  }
  sockaddr_un address{};
  const socklen_t size = AbstractAddress(mSocketName, address);
  bool sent = false;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), size) == 0 && PeerIsThisUser(fd)) {
    sent = ::send(fd, kRaiseRequest, sizeof kRaiseRequest - 1, MSG_NOSIGNAL) ==
           static_cast<ssize_t>(sizeof kRaiseRequest - 1);
  }
  ::close(fd);
  return sent;
}

bool SingleInstance::TakeRaiseRequests() {
  if (mListenFd < 0) {
    return false;
  }
  bool raise = false;
  for (;;) {
    const int fd = ::accept4(mListenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      return raise;
    }
    if (PeerIsThisUser(fd)) {
      // The asking copy sends its request right after connecting; wait for it only briefly so a silent
      // peer cannot stall the UI.
      timeval wait{0, 200000};
      ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
      char buffer[sizeof kRaiseRequest] = {};
      const ssize_t got = ::recv(fd, buffer, sizeof kRaiseRequest - 1, MSG_WAITALL);
      raise = raise || (got == static_cast<ssize_t>(sizeof kRaiseRequest - 1) &&
                        std::memcmp(buffer, kRaiseRequest, sizeof kRaiseRequest - 1) == 0);
    }
    ::close(fd);
  }
}

std::string SingleInstance::DefaultLockPath(const char* xdgRuntimeDir, const std::string& settingsFolder,
                                            const std::string& program) {
  if (xdgRuntimeDir != nullptr && xdgRuntimeDir[0] == '/') {
    return std::string(xdgRuntimeDir) + "/" + program + ".lock";
  }
  return settingsFolder.empty() ? std::string() : settingsFolder + "/" + program + ".lock";
}

std::string SingleInstance::DefaultSocketName(const std::string& program, const std::string& lockPath) {
  // FNV-1a of the lock path: copies that share a lock file share a socket, and nothing else does.
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : lockPath) {
    hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return program + "-" + std::to_string(::getuid()) + "-" + hex;
}

} // namespace iplug
