/*
 * Writes to and waits on host file descriptors, with write_fully repeating write_once after
 * partial writes until the count is used up.
 */
#include "host/host_descriptors.h"

#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace qel {

ssize_t write_once(int fd, const void* bytes, size_t count) {
  sigset_t pipe_signal, old;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &old);
  ssize_t n;
  do {
    n = ::write(fd, bytes, count);
  } while (n < 0 && errno == EINTR);
  // The blocked SIGPIPE stays pending, so it must be consumed before the old mask returns; the
  // zero timeout keeps this from waiting, and errno is set again because sigtimedwait may change
  // it.
  if (n < 0 && errno == EPIPE) {
    timespec now{};
    sigtimedwait(&pipe_signal, nullptr, &now);  // take the signal the write raised
    errno = EPIPE;
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return n;
}

bool write_fully(int fd, const void* bytes, size_t count) {
  const char* p = static_cast<const char*>(bytes);
  while (count > 0) {
    ssize_t n = write_once(fd, p, count);
    if (n <= 0) return false;
    p += n;
    count -= size_t(n);
  }
  return true;
}

bool wait_for_fd(int fd, short events, int ms) {
  pollfd p{fd, events, 0};
  return ::poll(&p, 1, ms) > 0;
}

}  // namespace qel
