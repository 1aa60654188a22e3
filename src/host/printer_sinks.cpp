// What a printer port prints to: a host file, appended, or the standard
// input of a host command the user named.  Either is opened at the first
// byte; a host error is reported once and the printer then throws its
// bytes away, as a printer that takes everything would.
#include "host/printer_sinks.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/host_descriptors.h"

extern char** environ;

namespace qel {

namespace {

class HostPrinter : public PrinterSink {
 public:
  HostPrinter(std::string port, std::string target, bool command)
      : port_(std::move(port)), target_(std::move(target)), command_(command) {}
  ~HostPrinter() override { close(); }

  uint8_t send(uint8_t byte) override {
    if (!failed_ && (fd_ >= 0 || open())) {
      buffer_ += char(byte);
      if (buffer_.size() >= kBufferSize) flush();
    }
    return kPrinterReady;
  }

  void close() {
    flush();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (child_ > 0) {
      int status;
      while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
      }
      child_ = -1;
    }
  }

 private:
  static constexpr size_t kBufferSize = 4096;

  bool open() { return command_ ? start_command() : open_file(); }

  bool open_file() {
    fd_ = ::open(target_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd_ < 0) fail();
    return fd_ >= 0;
  }

  // sh -c COMMAND, the printed bytes its standard input and nothing else.
  bool start_command() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return fail(), false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[0], 0);
    const char* argv[] = {"sh", "-c", target_.c_str(), nullptr};
    int err = posix_spawn(&child_, "/bin/sh", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[0]);
    if (err != 0) {
      ::close(ends[1]);
      child_ = -1;
      errno = err;
      return fail(), false;
    }
    fd_ = ends[1];
    return true;
  }

  void flush() {
    if (fd_ < 0 || buffer_.empty()) return;
    if (!write_fully(fd_, buffer_.data(), buffer_.size())) fail();
    buffer_.clear();
  }

  void fail() {
    std::fprintf(stderr, "qelrun: %s: %s: %s; its output is dropped\n", port_.c_str(), target_.c_str(),
                 std::strerror(errno));
    failed_ = true;
    buffer_.clear();
  }

  std::string port_, target_;
  bool command_;
  int fd_ = -1;
  pid_t child_ = -1;
  bool failed_ = false;
  std::string buffer_;
};

}  // namespace

std::unique_ptr<PrinterSink> make_printer_sink(const std::string& port, const std::string& setting) {
  bool command = !setting.empty() && setting[0] == '|';
  return std::make_unique<HostPrinter>(port, command ? setting.substr(1) : setting, command);
}

}  // namespace qel
