#pragma once
// For tests that start a program and act on it while it runs: a shell
// command run as a child process of the test, which the test can signal and
// wait for with a time limit. The command's last program should be started
// with "exec", so that the child is that program itself. A child still
// running when the object goes is killed.

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace process_support {

class ChildProcess {
 public:
  // Starts "sh -c command" with SIGINT, SIGTERM and SIGHUP at their default
  // actions, as a terminal starts a program, whatever this process was
  // started with.
  explicit ChildProcess(const std::string& command) {
    pid_ = ::fork();
    if (pid_ == 0) {
      for (int number : {SIGINT, SIGTERM, SIGHUP}) ::signal(number, SIG_DFL);
      sigset_t none;
      sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() {
    if (running()) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status_, 0);
    }
  }

  bool started() const { return pid_ > 0; }
  bool running() const { return pid_ > 0 && !ended_; }
  pid_t pid() const { return pid_; }

  bool signal(int number) const { return running() && ::kill(pid_, number) == 0; }

  // Waits up to the given seconds; true when the child has ended.
  bool waitFor(double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (running()) {
      pid_t done = ::waitpid(pid_, &status_, WNOHANG);
      if (done == pid_) {
        ended_ = true;
        break;
      }
      if (done < 0 || std::chrono::steady_clock::now() > deadline) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return ended_;
  }

  // The exit code of a child that ended by itself, else -1.
  int exitCode() const { return ended_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }
  // The signal that ended the child, else 0.
  int endingSignal() const { return ended_ && WIFSIGNALED(status_) ? WTERMSIG(status_) : 0; }

 private:
  pid_t pid_ = -1;
  int status_ = 0;
  bool ended_ = false;
};

}  // namespace process_support
