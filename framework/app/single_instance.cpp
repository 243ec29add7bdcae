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

std::string CandidateName(const std::string& name, int index) {
  return index == 0 ? name : name + "-" + std::to_string(index);
}

// A connection to the listener of `name` when that listener belongs to this user, else -1. A listener
// whose queue is full is given half a second.
int ConnectToThisUser(const std::string& name) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return -1;
  }
  timeval wait{0, 500000};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
  sockaddr_un address{};
  const socklen_t size = AbstractAddress(name, address);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), size) != 0 || !PeerIsThisUser(fd)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

} // namespace

struct SingleInstance::Peer {
  int fd = -1;
  platform::WatchId watch = 0;
  platform::TimerId deadline = 0;
  std::size_t received = 0;
};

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
  Listen();
}

void SingleInstance::Listen() {
  for (int index = 0; index < kNameCandidates; ++index) {
    const std::string name = CandidateName(mSocketName, index);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
      return;
    }
    sockaddr_un address{};
    const socklen_t size = AbstractAddress(name, address);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), size) == 0 &&
        ::listen(fd, static_cast<int>(kMaxPeers)) == 0) {
      mListenFd = fd;
      return;
    }
    const bool inUse = errno == EADDRINUSE;
    ::close(fd);
    if (!inUse) {
      return; // we run, just without a raise channel
    }
    // Without a lock file a copy of this user on the name is the running copy. With the lock held nobody
    // else runs, so the name is merely taken; and another account's listener never counts.
    if (mLockFd < 0) {
      const int probe = ConnectToThisUser(name);
      if (probe >= 0) {
        ::close(probe);
        mRole = Role::Secondary;
        return;
      }
    }
  }
}

SingleInstance::~SingleInstance() {
  StopServing();
  if (mListenFd >= 0) {
    ::close(mListenFd);
  }
  if (mLockFd >= 0) {
    ::close(mLockFd); // releases the lock
  }
}

bool SingleInstance::AskPrimaryToRaise() const {
  for (int index = 0; index < kNameCandidates; ++index) {
    const int fd = ConnectToThisUser(CandidateName(mSocketName, index));
    if (fd >= 0) {
      const bool sent = ::send(fd, kRaiseRequest, sizeof kRaiseRequest - 1, MSG_NOSIGNAL) ==
                        static_cast<ssize_t>(sizeof kRaiseRequest - 1);
      ::close(fd);
      return sent;
    }
  }
  return false;
}

void SingleInstance::Serve(platform::RunLoop& loop, std::function<void()> onRaise) {
  StopServing();
  if (mListenFd < 0) {
    return;
  }
  mLoop = &loop;
  mOnRaise = std::move(onRaise);
  mListenWatch = loop.WatchFd(mListenFd, [this] { AcceptPeers(); });
}

void SingleInstance::StopServing() {
  while (!mPeers.empty()) {
    DropPeer(*mPeers.back());
  }
  if (mLoop != nullptr) {
    mLoop->UnwatchFd(mListenWatch);
    mLoop = nullptr;
  }
  mOnRaise = nullptr;
}

void SingleInstance::AcceptPeers() {
  // A bounded batch per wake-up: a flood of connections cannot hold the UI; the rest wait for the next turn.
  for (std::size_t accepted = 0; accepted < 2 * kMaxPeers; ++accepted) {
    const int fd = ::accept4(mListenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      return;
    }
    if (!PeerIsThisUser(fd) || mPeers.size() >= kMaxPeers) {
      ::close(fd);
      continue;
    }
    auto owned = std::make_unique<Peer>();
    Peer* peer = owned.get();
    peer->fd = fd;
    peer->watch = mLoop->WatchFd(fd, [this, peer] { ReadPeer(*peer); });
    peer->deadline = mLoop->AddTimer(kPeerDeadline, [this, peer] { DropPeer(*peer); });
    mPeers.push_back(std::move(owned));
    ReadPeer(*peer); // an asking copy sends right after connecting: usually it is here already
  }
}

void SingleInstance::ReadPeer(Peer& peer) {
  constexpr std::size_t kLength = sizeof kRaiseRequest - 1;
  char buffer[kLength];
  const ssize_t got = ::recv(peer.fd, buffer, kLength - peer.received, MSG_DONTWAIT);
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
    return;
  }
  const bool matches =
      got > 0 && std::memcmp(buffer, kRaiseRequest + peer.received, static_cast<std::size_t>(got)) == 0;
  if (!matches) {
    DropPeer(peer); // closed, failed or not our request
    return;
  }
  peer.received += static_cast<std::size_t>(got);
  if (peer.received < kLength) {
    return;
  }
  // One request per connection: whatever follows it is not read.
  DropPeer(peer);
  if (mOnRaise) {
    mOnRaise();
  }
}

void SingleInstance::DropPeer(Peer& peer) {
  mLoop->UnwatchFd(peer.watch);
  mLoop->RemoveTimer(peer.deadline);
  ::close(peer.fd);
  std::erase_if(mPeers, [&peer](const std::unique_ptr<Peer>& p) { return p.get() == &peer; });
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
