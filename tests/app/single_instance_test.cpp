#include "framework/app/single_instance.h"

#include "framework/platform/headless.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace iplug {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A raw connection to the abstract socket `name`; -1 when nobody listens.
int Connect(const std::string& name) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path + 1, name.data(), name.size());
  const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), size) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// True while the other end has neither closed nor sent anything.
bool StillOpen(int fd) {
  char byte = 0;
  return ::recv(fd, &byte, 1, MSG_DONTWAIT) < 0 && errno == EAGAIN;
}

class SingleInstanceTest : public ::testing::Test {
protected:
  void SetUp() override {
    const std::string unique =
        std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    folder = fs::temp_directory_path() / ("tarragon-instance-" + unique);
    fs::create_directories(folder);
    lockPath = (folder / "Tarragon.lock").string();
    socketName = "tarragon-test-" + unique;
  }
  void TearDown() override { fs::remove_all(folder); }

  // Serves `instance` on the headless loop and counts the raise requests it takes.
  void Serve(SingleInstance& instance) {
    instance.Serve(system.Loop(), [this] { ++raised; });
  }

  fs::path folder;
  std::string lockPath;
  std::string socketName;
  platform::HeadlessSystem system;
  int raised = 0;
};

TEST_F(SingleInstanceTest, SecondCopyDefersAndItsRaiseRequestReachesTheFirst) {
  auto first = std::make_unique<SingleInstance>(lockPath, socketName);
  ASSERT_EQ(first->GetRole(), SingleInstance::Role::Primary);
  Serve(*first);
  system.Loop().RunPending();
  EXPECT_EQ(raised, 0);

  SingleInstance second(lockPath, socketName);
  ASSERT_EQ(second.GetRole(), SingleInstance::Role::Secondary);
  EXPECT_TRUE(second.AskPrimaryToRaise());
  system.Loop().RunPending();
  EXPECT_EQ(raised, 1);
  system.Loop().AdvanceBy(1s);
  EXPECT_EQ(raised, 1); // taken once

  // Once the first copy is gone, the next start runs.
  first.reset();
  EXPECT_FALSE(second.AskPrimaryToRaise());
  SingleInstance third(lockPath, socketName);
  EXPECT_EQ(third.GetRole(), SingleInstance::Role::Primary);
}

TEST_F(SingleInstanceTest, WithoutALockFileTheSocketDecides) {
  SingleInstance first("", socketName);
  ASSERT_EQ(first.GetRole(), SingleInstance::Role::Primary);
  Serve(first);
  SingleInstance second("", socketName);
  EXPECT_EQ(second.GetRole(), SingleInstance::Role::Secondary);
  EXPECT_TRUE(second.AskPrimaryToRaise());
  system.Loop().RunPending();
  EXPECT_EQ(raised, 1);
}

TEST_F(SingleInstanceTest, LockHolderRunsEvenWhenItsSocketNameIsTaken) {
  // Another process (or user) squatting the name must not stop the program from starting.
  SingleInstance squatter("", socketName);
  ASSERT_EQ(squatter.GetRole(), SingleInstance::Role::Primary);
  SingleInstance owner(lockPath, socketName);
  EXPECT_EQ(owner.GetRole(), SingleInstance::Role::Primary);
  Serve(owner);
  system.Loop().RunPending();
  EXPECT_EQ(raised, 0);
}

TEST_F(SingleInstanceTest, SilentPeersWaitTheirDeadlineInTheLoopWhileOthersAreServed) {
  SingleInstance first("", socketName);
  ASSERT_EQ(first.GetRole(), SingleInstance::Role::Primary);
  Serve(first);
  std::vector<int> silent;
  for (int i = 0; i < 5; ++i) {
    silent.push_back(Connect(socketName));
    ASSERT_GE(silent.back(), 0);
  }
  const int slow = Connect(socketName);
  ASSERT_EQ(::send(slow, "rai", 3, 0), 3);
  SingleInstance asking("", socketName);
  ASSERT_EQ(asking.GetRole(), SingleInstance::Role::Secondary);
  ASSERT_TRUE(asking.AskPrimaryToRaise());

  // One turn of the loop takes the complete request and waits on nobody.
  system.Loop().RunPending();
  EXPECT_EQ(raised, 1);
  for (const int fd : silent) {
    EXPECT_TRUE(StillOpen(fd)) << "a silent peer was given up before its deadline";
  }

  // A request that arrives in pieces within the deadline counts; one request per connection.
  system.Loop().AdvanceBy(SingleInstance::kPeerDeadline / 2);
  ASSERT_EQ(::send(slow, "se\nraise\n", 9, 0), 9);
  system.Loop().RunPending();
  EXPECT_EQ(raised, 2);

  // At the deadline the silent ones are closed.
  system.Loop().AdvanceBy(SingleInstance::kPeerDeadline);
  for (const int fd : silent) {
    char byte = 0;
    EXPECT_EQ(::recv(fd, &byte, 1, MSG_DONTWAIT), 0) << "a silent peer outlived its deadline";
    ::close(fd);
  }
  ::close(slow);
  EXPECT_EQ(raised, 2);
}

TEST_F(SingleInstanceTest, AFloodOfPeersIsServedAFewAtATimeAndLeavesTheChannelWorking) {
  SingleInstance first("", socketName);
  Serve(first);
  std::vector<int> flood;
  for (std::size_t i = 0; i < 3 * SingleInstance::kMaxPeers; ++i) {
    const int fd = Connect(socketName);
    if (fd >= 0) {
      flood.push_back(fd);
    }
    system.Loop().RunPending();
  }
  system.Loop().AdvanceBy(SingleInstance::kPeerDeadline * 2);
  for (const int fd : flood) {
    ::close(fd);
  }
  SingleInstance asking("", socketName);
  ASSERT_EQ(asking.GetRole(), SingleInstance::Role::Secondary);
  EXPECT_TRUE(asking.AskPrimaryToRaise());
  system.Loop().RunPending();
  EXPECT_EQ(raised, 1);
}

// Runs `body` in a child process under the account "nobody"; the child reports on `ready` when it is in
// place and stays until the write end of the `release` pipe closes. Root only.
pid_t RunAsNobody(int ready, const int (&release)[2], const std::function<void()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(release[1]);
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
      ::_exit(2);
    }
    body();
    const char ok = 'k';
    (void)::write(ready, &ok, 1);
    char byte = 0;
    (void)::read(release[0], &byte, 1);
    ::_exit(0);
  }
  return pid;
}

TEST_F(SingleInstanceTest, AnotherAccountNeitherHoldsOffTheProgramNorRaisesItsWindow) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root to run a peer under another account";
  }
  struct Case {
    const char* what;
    bool withLockFile;
  };
  for (const Case& c : {Case{"without a lock file", false}, Case{"with a lock file", true}}) {
    SCOPED_TRACE(c.what);
    const std::string name = socketName + (c.withLockFile ? "-locked" : "-bare");
    const std::string lock = c.withLockFile ? lockPath : "";
    int ready[2];
    int release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    // The other account takes our name first and listens on it.
    const pid_t squatter = RunAsNobody(ready[1], release, [&name] {
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::memcpy(address.sun_path + 1, name.data(), name.size());
      const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
      if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), size) != 0 || ::listen(fd, 4) != 0) {
        ::_exit(3);
      }
    });
    ASSERT_GT(squatter, 0);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the other account could not take the name";

    {
      SingleInstance first(lock, name);
      EXPECT_EQ(first.GetRole(), SingleInstance::Role::Primary);
      Serve(first);
      // Our own next copy still finds the first one, past the other account's socket.
      SingleInstance second(lock, name);
      EXPECT_EQ(second.GetRole(), SingleInstance::Role::Secondary);
      EXPECT_TRUE(second.AskPrimaryToRaise());
      system.Loop().RunPending();
      EXPECT_EQ(raised, 1);

      // The other account's request to raise the window is turned away.
      int asked[2];
      ASSERT_EQ(::pipe(asked), 0);
      const std::string ourName = name + "-1";
      const pid_t asker = RunAsNobody(asked[1], release, [&ourName] {
        const int fd = Connect(ourName);
        if (fd >= 0) {
          (void)::send(fd, "raise\n", 6, MSG_NOSIGNAL);
        }
      });
      ASSERT_EQ(::read(asked[0], &byte, 1), 1);
      system.Loop().RunPending();
      system.Loop().AdvanceBy(SingleInstance::kPeerDeadline * 2);
      EXPECT_EQ(raised, 1);
      ::close(release[1]);
      ::waitpid(asker, nullptr, 0);
      ::close(asked[0]);
      ::close(asked[1]);
    }
    ::waitpid(squatter, nullptr, 0);
    for (const int fd : {ready[0], ready[1], release[0]}) {
      ::close(fd);
    }
    raised = 0;
  }
}

TEST(SingleInstancePaths, RuntimeFolderFirstThenSettingsFolderElseNone) {
  EXPECT_EQ(SingleInstance::DefaultLockPath("/run/user/5", "/h/.config/T", "T"), "/run/user/5/T.lock");
  EXPECT_EQ(SingleInstance::DefaultLockPath("rel", "/h/.config/T", "T"), "/h/.config/T/T.lock");
  EXPECT_EQ(SingleInstance::DefaultLockPath(nullptr, "", "T"), "");
  const std::string name = SingleInstance::DefaultSocketName("T", "/run/user/5/T.lock");
  EXPECT_EQ(name.rfind("T-" + std::to_string(::getuid()) + "-", 0), 0u);
  EXPECT_EQ(name, SingleInstance::DefaultSocketName("T", "/run/user/5/T.lock"));
  EXPECT_NE(name, SingleInstance::DefaultSocketName("T", "/tmp/other/T.lock"));
}

} // namespace
} // namespace iplug
