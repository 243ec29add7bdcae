#include "framework/platform/file_prompt.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {

namespace {

// A chooser that hangs must not hold the editor forever; the output of a file path is tiny.
constexpr std::size_t kMaxOutputBytes = 64 * 1024;

} // namespace

std::vector<std::string> ZenityCommand(const FilePromptRequest& request) {
  std::vector<std::string> args{"zenity", "--file-selection"};
  const bool save = request.mode == FilePromptRequest::Mode::Save;
  std::string start = request.folder;
  if (!start.empty() && start.back() != '/') {
    start += '/';
  }
  if (save) {
    args.push_back("--save");
    args.push_back("--confirm-overwrite");
    start += request.defaultName;
  }
  if (!start.empty()) {
    args.push_back("--filename=" + start);
  }
  if (!request.extension.empty()) {
    args.push_back("--file-filter=*." + request.extension);
  }
  return args;
}

std::string FilePrompt::Run(RunLoop& loop, const TopLevel* owner, const FilePromptRequest& request,
                            const ChooserCommand& command) {
  const std::vector<std::string> args = command ? command(request) : std::vector<std::string>{};
  if (args.empty()) {
    return {};
  }
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    return {};
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  std::vector<char*> argv;
  for (const std::string& a : args) {
    argv.push_back(const_cast<char*>(a.c_str()));
  }
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (spawned != 0) {
    close(fds[0]);
    return {};
  }

  FilePrompt prompt(owner, request.mode == FilePromptRequest::Mode::Save ? "Save" : "Open");
  prompt.mPid = pid;
  prompt.mPipe = fds[0];
  WindowRegistry::Instance().Add(&prompt);
  // Each look at the chooser waits a little in real time, so a loop that has nothing else to do does not
  // spin.
  const bool served = loop.RunModal([&prompt] { return prompt.Poll(2); });
  WindowRegistry::Instance().Remove(&prompt);
  if (!prompt.mFinished) {
    prompt.Cancel();
    prompt.Poll(0);
  }
  close(prompt.mPipe);
  if (!served || prompt.mCancelled || prompt.mExitStatus != 0) {
    return {};
  }
  const std::size_t end = prompt.mOutput.find('\n');
  return prompt.mOutput.substr(0, end);
}

bool FilePrompt::Poll(int timeoutMs) {
  if (mFinished) {
    return true;
  }
  pollfd pfd{mPipe, POLLIN, 0};
  if (poll(&pfd, 1, timeoutMs) > 0) {
    char buffer[4096];
    const ssize_t n = read(mPipe, buffer, sizeof buffer);
    if (n > 0 && mOutput.size() < kMaxOutputBytes) {
      mOutput.append(buffer, static_cast<std::size_t>(n));
    }
  }
  int status = 0;
  const pid_t r = waitpid(mPid, &status, WNOHANG);
  if (r == mPid || (r < 0 && errno == ECHILD)) {
    // Take what the chooser wrote just before it ended.
    pfd.revents = 0;
    while (poll(&pfd, 1, 0) > 0) {
      char buffer[4096];
      const ssize_t n = read(mPipe, buffer, sizeof buffer);
      if (n <= 0) {
        break;
      }
      if (mOutput.size() < kMaxOutputBytes) {
        mOutput.append(buffer, static_cast<std::size_t>(n));
      }
    }
    mFinished = true;
    mExitStatus = r == mPid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return mFinished;
}

void FilePrompt::Cancel() {
  if (mFinished || mCancelled) {
    return;
  }
  mCancelled = true;
  kill(mPid, SIGTERM);
  // A chooser that ignores the request is killed after half a second.
  int status = 0;
  for (int i = 0; i < 50 && waitpid(mPid, &status, WNOHANG) == 0; ++i) {
    usleep(10'000);
  }
  if (waitpid(mPid, &status, WNOHANG) == 0) {
    kill(mPid, SIGKILL);
    waitpid(mPid, &status, 0);
  }
  mFinished = true;
}

} // namespace platform
