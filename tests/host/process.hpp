// Runs the `tarnix-widgets` command as a user would, with a deadline so a test never hangs.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace testing_host {

struct Outcome {
  int status = -1;  ///< exit status, or -1 when the deadline ended the process
  std::string out;
  std::string err;
};

/// A started command (by default `tarnix-widgets`) whose output is read as it comes.
class Process {
 public:
  explicit Process(const std::vector<std::string>& arguments, const std::string& input = {},
                   const std::string& program = TARNIX_WIDGETS_EXE) {
    int outPipe[2], errPipe[2], inPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0 ||
        ::pipe2(inPipe, O_CLOEXEC) != 0) {
      std::abort();
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(inPipe[0], 0);
      ::dup2(outPipe[1], 1);
      ::dup2(errPipe[1], 2);
      std::vector<char*> argv;
      std::string exe = program;
      argv.push_back(exe.data());
      std::vector<std::string> copy = arguments;
      for (auto& argument : copy) argv.push_back(argument.data());
      argv.push_back(nullptr);
      ::execv(exe.c_str(), argv.data());
      ::_exit(127);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    ::close(inPipe[0]);
    if (!input.empty()) {
      [[maybe_unused]] auto written = ::write(inPipe[1], input.data(), input.size());
    }
    ::close(inPipe[1]);
    out_ = outPipe[0];
    err_ = errPipe[0];
  }
  ~Process() {
    if (pid_ > 0 && !finished_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(out_);
    ::close(err_);
  }

  /// Reads until standard output holds `lines` lines or the deadline passes; answers them.
  std::vector<std::string> readLines(std::size_t lines, std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (countLines() < lines && pump(end)) {
    }
    std::vector<std::string> result;
    std::size_t start = 0;
    for (std::size_t i = 0; i < lines; ++i) {
      const auto newline = outText_.find('\n', start);
      if (newline == std::string::npos) break;
      result.push_back(outText_.substr(start, newline - start));
      start = newline + 1;
    }
    return result;
  }

  void signal(int number) { ::kill(pid_, number); }

  /// Waits for the end of the process (killing it after the deadline) and answers all output.
  Outcome finish(std::chrono::milliseconds deadline = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (pump(end)) {
    }
    int status = 0;
    Outcome outcome;
    if (std::chrono::steady_clock::now() >= end) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      outcome.status = -1;
    } else {
      ::waitpid(pid_, &status, 0);
      outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    finished_ = true;
    outcome.out = outText_;
    outcome.err = errText_;
    return outcome;
  }

 private:
  std::size_t countLines() const {
    std::size_t count = 0;
    for (char c : outText_) count += c == '\n';
    return count;
  }
  // Reads what is there; false once both streams ended or the deadline passed.
  bool pump(std::chrono::steady_clock::time_point end) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0 || (outDone_ && errDone_)) return false;
    pollfd fds[2] = {{outDone_ ? -1 : out_, POLLIN, 0}, {errDone_ ? -1 : err_, POLLIN, 0}};
    if (::poll(fds, 2, static_cast<int>(left.count())) <= 0) return !(outDone_ && errDone_);
    char buffer[65536];
    if (fds[0].revents) {
      const auto count = ::read(out_, buffer, sizeof buffer);
      if (count <= 0)
        outDone_ = true;
      else
        outText_.append(buffer, static_cast<std::size_t>(count));
    }
    if (fds[1].revents) {
      const auto count = ::read(err_, buffer, sizeof buffer);
      if (count <= 0)
        errDone_ = true;
      else
        errText_.append(buffer, static_cast<std::size_t>(count));
    }
    return !(outDone_ && errDone_);
  }

  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  bool outDone_ = false;
  bool errDone_ = false;
  bool finished_ = false;
  std::string outText_;
  std::string errText_;
};

inline Outcome run(const std::vector<std::string>& arguments, const std::string& input = {}) {
  return Process(arguments, input).finish();
}

/// A scratch group-containers root holding a copy of the bundled example container.
class ScratchContainers {
 public:
  ScratchContainers() {
    char pattern[] = "/tmp/tarnix-host-XXXXXX";
    root_ = ::mkdtemp(pattern);
    std::filesystem::create_directories(container());
  }
  ~ScratchContainers() { std::filesystem::remove_all(root_); }
  const std::string& root() const { return root_; }
  std::string container() const { return root_ + "/group.tarnix.shared"; }
  std::string document() const { return container() + "/widget-snapshot.json"; }
  void useExample() const {
    std::filesystem::copy_file(
        TARNIX_SOURCE_DIR "/examples/group-containers/group.tarnix.shared/widget-snapshot.json",
        document(), std::filesystem::copy_options::overwrite_existing);
  }
  /// Replaces the document atomically, as the host application does.
  void write(const std::string& text) const {
    const auto temporary = container() + "/.widget-snapshot.json.tmp";
    std::ofstream(temporary, std::ios::trunc) << text;
    std::filesystem::rename(temporary, document());
  }

 private:
  std::string root_;
};

}  // namespace testing_host
