// Serial lines over host descriptors: a pseudo-terminal, a character
// device or FIFO, a TCP connection made or accepted, or a file that takes
// what is sent.  Every descriptor is non-blocking; a send or receive waits
// on it at most as long as the port asks, and a receive gives the host its
// turn (timer ticks, keys, the screen) after each wait.
#include "host/serial_lines.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "host/display.h"
#include "host/host_descriptors.h"
#include "host/host_events.h"

namespace qel {

namespace {

void set_non_blocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// While a program waits for a byte, the rest of the PC goes on, and what
// it has shown so far reaches the user.
void host_turn() {
  display().flush();
  host_clock_ticks();
  host_idle(0);
}

// A line over a descriptor that subclasses make and remake.
class DescriptorLine : public SerialLine {
 public:
  ~DescriptorLine() override { drop(); }

  bool send(uint8_t byte, int wait_ms) override {
    int fd = line_fd(wait_ms);
    if (fd < 0 || !wait_for_fd(fd, POLLOUT, wait_ms)) return false;
    ssize_t n = sockets_ ? ::send(fd, &byte, 1, MSG_NOSIGNAL) : write_once(fd, &byte, 1);
    if (n == 1) return true;
    if (n < 0 && errno != EAGAIN) drop();
    return false;
  }

  int receive(int wait_ms) override {
    int c = take_waiting();
    if (c < 0) {
      int fd = line_fd(wait_ms);
      if (fd >= 0 && wait_for_fd(fd, POLLIN, wait_ms)) c = take_waiting();
    }
    if (c < 0) host_turn();
    return c;
  }

  bool ready() override {
    if (waiting_ < 0) waiting_ = read_byte();
    return waiting_ >= 0;
  }

 protected:
  explicit DescriptorLine(bool sockets) : sockets_(sockets) {}
  // The connected descriptor, waiting at most wait_ms for a connection; -1
  // if none came by then.
  virtual int line_fd(int wait_ms) { (void)wait_ms; return fd_; }
  void drop() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    waiting_ = -1;
  }
  static void sleep_ms(int ms) {
    timespec t{0, long(ms) * 1000000};
    nanosleep(&t, nullptr);
  }
  int fd_ = -1;

 private:
  int take_waiting() {
    int c = waiting_ >= 0 ? waiting_ : read_byte();
    waiting_ = -1;
    return c;
  }
  // A byte if one is there; a peer that went away drops the connection.
  int read_byte() {
    int fd = line_fd(0);
    if (fd < 0) return -1;
    uint8_t b;
    ssize_t n = ::read(fd, &b, 1);
    if (n == 1) return b;
    if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
      if (sockets_) drop();
    }
    return -1;
  }
  bool sockets_;
  int waiting_ = -1;
};

// A pseudo-terminal the run time holds the master side of; its other side
// stays open too, so the line lasts while programs come and go on it.
class PtyLine : public DescriptorLine {
 public:
  PtyLine() : DescriptorLine(false) {}
  ~PtyLine() override {
    if (slave_ >= 0) ::close(slave_);
  }
  bool open(std::string* name) {
    fd_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0 || ::grantpt(fd_) != 0 || ::unlockpt(fd_) != 0) return false;
    const char* path = ::ptsname(fd_);
    if (!path) return false;
    *name = path;
    slave_ = ::open(path, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) return false;
    termios t;
    if (::tcgetattr(slave_, &t) == 0) {
      ::cfmakeraw(&t);
      ::tcsetattr(slave_, TCSANOW, &t);
    }
    set_non_blocking(fd_);
    return true;
  }

 private:
  int slave_ = -1;
};

// A character device or FIFO, both ways.
class DeviceLine : public DescriptorLine {
 public:
  explicit DeviceLine(int fd) : DescriptorLine(false) { fd_ = fd; }
};

// A port with nothing behind it: nothing is taken, nothing comes, and a
// receive waits its time as a real port would.
class Unconnected : public SerialLine {
 public:
  bool send(uint8_t, int) override { return false; }
  int receive(int wait_ms) override {
    timespec t{0, long(wait_ms) * 1000000};
    nanosleep(&t, nullptr);
    host_turn();
    return -1;
  }
  bool ready() override { return false; }
};

// A host file that takes what is sent; nothing comes back from it.
class FileLine : public Unconnected {
 public:
  explicit FileLine(std::string path) : path_(std::move(path)) {}
  ~FileLine() override {
    if (fd_ >= 0) ::close(fd_);
  }
  bool send(uint8_t byte, int) override {
    if (fd_ < 0) fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    return fd_ >= 0 && write_fully(fd_, &byte, 1);
  }

 private:
  std::string path_;
  int fd_ = -1;
};

// addrinfo for HOST and PORT, passive (for listening) or not.
addrinfo* resolve(const std::string& host, const std::string& port, bool passive) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = passive ? AI_PASSIVE : 0;
  addrinfo* list = nullptr;
  if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &list) != 0) return nullptr;
  return list;
}

// A connection to HOST:PORT, made when first needed and made again (at
// most once a second) after it failed or the peer closed it.
class ClientLine : public DescriptorLine {
 public:
  ClientLine(std::string host, std::string port) : DescriptorLine(true), host_(std::move(host)), port_(std::move(port)) {}

 protected:
  int line_fd(int wait_ms) override {
    if (fd_ >= 0 && !connecting_) return fd_;
    if (fd_ < 0 && !start_connect()) {
      sleep_ms(wait_ms);
      return -1;
    }
    if (!wait_for_fd(fd_, POLLOUT, wait_ms)) return -1;
    int err = 0;
    socklen_t len = sizeof err;
    if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) {
      drop();
      return -1;
    }
    connecting_ = false;
    return fd_;
  }

 private:
  bool start_connect() {
    time_t now = ::time(nullptr);
    if (now == last_try_) return false;
    last_try_ = now;
    addrinfo* list = resolve(host_, port_, false);
    for (addrinfo* a = list; a && fd_ < 0; a = a->ai_next) {
      fd_ = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
      if (fd_ >= 0 && ::connect(fd_, a->ai_addr, a->ai_addrlen) != 0 && errno != EINPROGRESS) drop();
    }
    if (list) ::freeaddrinfo(list);
    connecting_ = fd_ >= 0;
    return connecting_;
  }
  std::string host_, port_;
  bool connecting_ = false;
  time_t last_try_ = 0;
};

// A connection accepted on a listening socket, one at a time.
class ListenerLine : public DescriptorLine {
 public:
  ListenerLine() : DescriptorLine(true) {}
  ~ListenerLine() override {
    if (listener_ >= 0) ::close(listener_);
  }
  bool listen(const std::string& address, const std::string& port) {
    addrinfo* list = resolve(address, port, true);
    for (addrinfo* a = list; a && listener_ < 0; a = a->ai_next) {
      listener_ = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
      int on = 1;
      if (listener_ >= 0) ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
      if (listener_ >= 0 && (::bind(listener_, a->ai_addr, a->ai_addrlen) != 0 || ::listen(listener_, 1) != 0)) {
        ::close(listener_);
        listener_ = -1;
      }
    }
    if (list) ::freeaddrinfo(list);
    return listener_ >= 0;
  }
  // The first peer is waited for before the program runs, so that it
  // finds the line connected.
  bool accept_first() {
    wait_for_fd(listener_, POLLIN, -1);
    return line_fd(0) >= 0;
  }

 protected:
  int line_fd(int wait_ms) override {
    if (fd_ < 0 && wait_for_fd(listener_, POLLIN, wait_ms))
      fd_ = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    return fd_;
  }

 private:
  int listener_ = -1;
};

// "HOST:PORT" split at the last colon; "[::1]:PORT" loses its brackets.
bool split_host_port(const std::string& text, std::string* host, std::string* port) {
  size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon + 1 == text.size()) return false;
  *host = text.substr(0, colon);
  *port = text.substr(colon + 1);
  if (host->size() >= 2 && host->front() == '[' && host->back() == ']') *host = host->substr(1, host->size() - 2);
  return !host->empty();
}

}  // namespace

std::unique_ptr<SerialLine> make_serial_line(const std::string& port, const std::string& setting,
                                             std::string* error) {
  std::string host, number;
  if (setting.empty()) return std::make_unique<Unconnected>();
  if (setting == "pty") {
    auto line = std::make_unique<PtyLine>();
    std::string name;
    if (!line->open(&name)) return *error = port + ": no pseudo-terminal: " + std::strerror(errno), nullptr;
    std::fprintf(stderr, "qelrun: %s is %s\n", port.c_str(), name.c_str());
    return line;
  }
  if (setting.rfind("tcp:", 0) == 0) {
    if (!split_host_port(setting.substr(4), &host, &number)) return *error = port + ": tcp:HOST:PORT wanted", nullptr;
    return std::make_unique<ClientLine>(host, number);
  }
  if (setting.rfind("listen:", 0) == 0) {
    std::string rest = setting.substr(7);
    if (!split_host_port(rest, &host, &number)) host = "127.0.0.1", number = rest;
    auto line = std::make_unique<ListenerLine>();
    if (number.empty() || !line->listen(host, number))
      return *error = port + ": cannot listen on " + host + " port " + number, nullptr;
    std::fprintf(stderr, "qelrun: %s waits for a connection on %s port %s\n", port.c_str(), host.c_str(),
                 number.c_str());
    if (!line->accept_first()) return *error = port + ": no connection: " + std::strerror(errno), nullptr;
    return line;
  }
  struct stat st;
  if (::stat(setting.c_str(), &st) == 0 && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) {
    int fd = ::open(setting.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return *error = port + ": " + setting + ": " + std::strerror(errno), nullptr;
    return std::make_unique<DeviceLine>(fd);
  }
  return std::make_unique<FileLine>(setting);
}

}  // namespace qel
