#pragma once

// Only one copy of the standalone program runs per user. The first copy holds an exclusive lock on a
// file and listens on an abstract-namespace unix socket; a later copy finds the lock taken, asks the
// first through the socket to bring its window to the front, and exits. Without a lock file the socket
// alone decides. Both sides talk only to a peer of the same user (checked by the socket's peer
// credentials): a name that another account holds is never taken for a running copy of ours (the next
// of a few names derived from it is tried instead), and another account can never raise our window.
// The running copy serves the socket inside the UI loop's wait, never blocking on a peer.

#include "framework/platform/run_loop.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace iplug {

class SingleInstance {
public:
  enum class Role {
    Primary,   // this copy runs
    Secondary, // another copy of this user runs
  };

  // How long a connected peer has to send its request before it is dropped.
  static constexpr std::chrono::milliseconds kPeerDeadline{250};
  // Peers served at once; more are turned away until some are done.
  static constexpr std::size_t kMaxPeers = 8;
  // Names tried when another account holds the name before them: the name, then name-1, name-2, ...
  static constexpr int kNameCandidates = 4;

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

  // Primary: serves the socket from `loop`'s wait from now on, until StopServing or destruction: accepts
  // without blocking, reads at most one request per peer of this user within kPeerDeadline, and runs
  // `onRaise` for each request to raise the window. `loop` must outlive the serving. UI thread.
  void Serve(platform::RunLoop& loop, std::function<void()> onRaise);
  void StopServing();

  // The lock file under $XDG_RUNTIME_DIR when that is absolute, else in the settings folder, else none
  // (empty); and the socket name for this user and that lock file. Any thread.
  [[nodiscard]] static std::string
  DefaultLockPath(const char* xdgRuntimeDir, const std::string& settingsFolder, const std::string& program);
  [[nodiscard]] static std::string DefaultSocketName(const std::string& program, const std::string& lockPath);

private:
  struct Peer;
  void Listen();
  void AcceptPeers();
  void ReadPeer(Peer& peer);
  void DropPeer(Peer& peer);

  Role mRole = Role::Primary;
  std::string mSocketName;
  int mLockFd = -1;
  int mListenFd = -1;

  platform::RunLoop* mLoop = nullptr;
  std::function<void()> mOnRaise;
  platform::WatchId mListenWatch = 0;
  std::vector<std::unique_ptr<Peer>> mPeers;
};

} // namespace iplug
