#include "framework/app/single_instance.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace iplug {
namespace {

namespace fs = std::filesystem;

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

  fs::path folder;
  std::string lockPath;
  std::string socketName;
};

TEST_F(SingleInstanceTest, SecondCopyDefersAndItsRaiseRequestReachesTheFirst) {
  auto first = std::make_unique<SingleInstance>(lockPath, socketName);
  ASSERT_EQ(first->GetRole(), SingleInstance::Role::Primary);
  EXPECT_FALSE(first->TakeRaiseRequests());

  SingleInstance second(lockPath, socketName);
  ASSERT_EQ(second.GetRole(), SingleInstance::Role::Secondary);
  EXPECT_TRUE(second.AskPrimaryToRaise());
  EXPECT_TRUE(first->TakeRaiseRequests());
  EXPECT_FALSE(first->TakeRaiseRequests()); // taken once

  // Once the first copy is gone, the next start runs.
  first.reset();
  EXPECT_FALSE(second.AskPrimaryToRaise());
  SingleInstance third(lockPath, socketName);
  EXPECT_EQ(third.GetRole(), SingleInstance::Role::Primary);
}

TEST_F(SingleInstanceTest, WithoutALockFileTheSocketDecides) {
  SingleInstance first("", socketName);
  ASSERT_EQ(first.GetRole(), SingleInstance::Role::Primary);
  SingleInstance second("", socketName);
  EXPECT_EQ(second.GetRole(), SingleInstance::Role::Secondary);
  EXPECT_TRUE(second.AskPrimaryToRaise());
  EXPECT_TRUE(first.TakeRaiseRequests());
}

TEST_F(SingleInstanceTest, LockHolderRunsEvenWhenItsSocketNameIsTaken) {
  // Another process (or user) squatting the name must not stop the program from starting.
  SingleInstance squatter("", socketName);
  ASSERT_EQ(squatter.GetRole(), SingleInstance::Role::Primary);
  SingleInstance owner(lockPath, socketName);
  EXPECT_EQ(owner.GetRole(), SingleInstance::Role::Primary);
  EXPECT_FALSE(owner.TakeRaiseRequests());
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
