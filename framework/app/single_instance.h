#pragma once

// Only one copy of the standalone program runs per user. The first copy holds an exclusive lock on a
// file and listens on an abstract-namespace unix socket; a later copy finds the lock taken, asks the
// first through the socket to bring its window to the front, and exits. Both sides talk only to a peer
// of the same user (checked by the socket's peer credentials), so another account can neither raise our
// window nor be mistaken for us.

#include <string>

namespace iplug {

class SingleInstance {
public:
  enum class Role {
    Primary,   // this copy runs
    Secondary, // another copy of this user runs
  };

  // lockPath: the lock file (its folder must exist; empty: the socket alone decides); socketName: the
  // abstract socket's name without the leading NUL. Main thread.
  SingleInstance(const std::string& lockPath, const std::string& socketName);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  [[nodiscard]] Role GetRole() const { return mRole; }

  // Secondary: asks the running copy to raise its window; false when it could not be reached or is not
  // ours. Main thread.
  [[nodiscard]] bool AskPrimaryToRaise() const;

  // Primary: takes the waiting requests without blocking; true when a peer of this user asked for the
  // window to be raised. UI thread.
  [[nodiscard]] bool TakeRaiseRequests();

  // The lock file under $XDG_RUNTIME_DIR when that is absolute, else in the settings folder, else none
  // (empty); and the socket name for this user and that lock file. Any thread.
  [[nodiscard]] static std::string
  DefaultLockPath(const char* xdgRuntimeDir, const std::string& settingsFolder, const std::string& program);
  [[nodiscard]] static std::string DefaultSocketName(const std::string& program, const std::string& lockPath);

private:
  Role mRole = Role::Primary;
  std::string mSocketName;
  int mLockFd = -1;
  int mListenFd = -1;
};

} // namespace iplug
