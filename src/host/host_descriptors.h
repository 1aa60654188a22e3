// Small helpers for the host file descriptors behind the ports.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace qel {

// One write(), with SIGPIPE held back: a reader that went away is an
// error (EPIPE) rather than the end of the process.
ssize_t write_once(int fd, const void* bytes, size_t count);
// write_once() to a blocking fd until everything is written; false on error.
bool write_fully(int fd, const void* bytes, size_t count);
// Waits at most ms (-1: as long as it takes) for fd to become readable (events POLLIN) or writable
// (POLLOUT); true when it is, or when it has hung up or failed.
bool wait_for_fd(int fd, short events, int ms);

}  // namespace qel
