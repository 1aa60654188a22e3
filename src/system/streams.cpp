/*
 * Runs numbered file streams over DOS handles, with one 512-byte buffer per stream serving both
 * read-ahead and delayed writes. The position lives in State, not in DOS: every transfer first
 * seeks to `base`, so the DOS file pointer may be moved freely in between. Reads fill the buffer
 * through refill, writes gather in it until flush, and a change of direction passes through flush
 * or drop_read_ahead. A failed DOS call leaves its code in last_error, which the streams share.
 */
#include "system/streams.h"

#include <algorithm>
#include <cstring>

#include "machine/errors.h"
#include "machine/far_memory.h"
#include "machine/run_time_state.h"
#include "pc/dos_drives.h"
#include "pc/interrupts.h"

namespace qel {

namespace {

constexpr uint16_t kBufferSize = 512;

// The buffer holds the bytes of the file from `base` on: `count` bytes read
// ahead (of which `index` are taken) or, when `dirty`, `count` bytes written
// and not yet on disk.
struct State {
  bool open = false;
  uint16_t handle = 0;
  bool readable = false, writable = false, append = false;
  // Segment of the buffer, which begins at offset 0 and belongs to the stream until stream_close
  // releases it.
  uint16_t buffer = 0;
  uint32_t base = 0;
  uint16_t count = 0, index = 0;
  bool dirty = false;
  // -1 for none, else the byte 0 to 255. It counts as lying just before base + index and is never
  // put into the buffer.
  int pushback = -1;
  bool failed = false;
};

// Entry 0 is never opened, so a stream number indexes the table directly and 0 can mean failure.
State streams[kMaxStreams + 1];
int last_error;
KEPT_WITH_THE_RUN(streams);
KEPT_WITH_THE_RUN(last_error);

State& state(Stream s) { return streams[s]; }

// DOS reports failure by the carry flag with the code in AX. Success leaves last_error alone, so
// it still holds an older failure.
bool dos(Regs& r) {
  call_interrupt(0x21, r);
  if (!r.carry()) return true;
  last_error = r.ax;
  return false;
}

// The position travels in two halves: 12345h goes out as CX = 1, DX = 2345h.
bool dos_seek(uint16_t handle, uint32_t position, uint8_t origin = 0) {
  Regs r;
  r.ax = uint16_t(0x4200 | origin);
  r.bx = handle;
  r.cx = uint16_t(position >> 16);
  r.dx = uint16_t(position);
  return dos(r);
}

// Seeking to the end makes DOS answer with the size in DX:AX. This moves the DOS file pointer,
// which is harmless only because transfers seek first.
bool dos_size(uint16_t handle, uint32_t* size) {
  Regs r;
  r.ax = 0x4202;
  r.bx = handle;
  if (!dos(r)) return false;
  *size = uint32_t(r.dx) << 16 | r.ax;
  return true;
}

// One DOS read or write of n bytes (n <= 0xFFFF) at far address `at`.
bool dos_transfer(uint8_t function, uint16_t handle, FarPtr at, uint16_t n, uint16_t* done) {
  Regs r;
  r.ax = uint16_t(function << 8);
  r.bx = handle;
  r.cx = n;
  r.ds = far_seg(at);
  r.dx = far_off(at);
  if (!dos(r)) return false;
  *done = r.ax;
  return true;
}

FarPtr advanced(FarPtr p, size_t n) { return far_ptr(far_seg(p), uint16_t(far_off(p) + n)); }

bool fail(State& st, int error) {
  st.failed = true;
  last_error = error;
  return false;
}

bool flush(State& st) {
  if (!st.dirty) return true;
  uint16_t n = st.count, done = 0;
  // Cleared before DOS is called, so bytes whose write fails are dropped and not tried again by a
  // later flush or close.
  st.dirty = false;
  st.count = st.index = 0;
  // The end is looked up at each flush, so appended bytes follow whatever the file holds by then,
  // wherever the stream was positioned.
  if (st.append) {
    uint32_t end;
    if (!dos_size(st.handle, &end)) return fail(st, last_error);
    st.base = end;
  }
  bool ok = dos_seek(st.handle, st.base) && dos_transfer(0x40, st.handle, far_ptr(st.buffer, 0), n, &done);
  // Only what the disk took moves the position: 300 bytes at base 1024 give 1324, but 1124 if just
  // 100 fitted.
  st.base += done;
  if (!ok) return fail(st, last_error);
  if (done < n) return fail(st, kDiskFullError);
  return true;
}

// Reading after writing, or writing after reading, starts from the logical position.
void drop_read_ahead(State& st) {
  // With base 1024, index 10 and a byte pushed back, the logical position is 1033.
  st.base = st.base + st.index - (st.pushback >= 0 ? 1 : 0);
  st.count = st.index = 0;
  st.pushback = -1;
}

// Needs a clean buffer whose bytes are all taken. False means either the end of the file or an
// error; only the error sets `failed`.
bool refill(State& st) {
  st.base += st.count;
  st.count = st.index = 0;
  uint16_t done = 0;
  if (!dos_seek(st.handle, st.base) || !dos_transfer(0x3F, st.handle, far_ptr(st.buffer, 0), kBufferSize, &done))
    return fail(st, last_error);
  st.count = done;
  return done > 0;
}

// The mode string's letter and "+": what the stream may do and how DOS opens it.
bool open_handle(FarPtr name, char kind, bool plus, uint16_t* handle) {
  Regs r;
  r.ds = far_seg(name);
  r.dx = far_off(name);
  // Function 3Ch creates the file or empties an existing one; 3Dh below opens it as it is, for
  // reading (0), writing (1) or both (2).
  if (kind == 'w') {
    r.ax = 0x3C00;
    r.cx = 0;
  } else {
    r.ax = uint16_t(0x3D00 | (plus ? 2 : kind == 'a' ? 1 : 0));
  }
  bool ok = dos(r);
  if (!ok && kind == 'a' && last_error == kDosFileNotFound) {
    // The failed open has put its error code in AX, so the create starts from fresh registers.
    r = Regs();
    r.ax = 0x3C00;
    r.ds = far_seg(name);
    r.dx = far_off(name);
    ok = dos(r);
  }
  if (ok) *handle = r.ax;
  return ok;
}

}  // namespace

Stream stream_open(FarPtr name, const char* mode) {
  char kind = mode[0];
  bool plus = std::strchr(mode, '+') != nullptr;
  Stream s = 1;
  while (s <= kMaxStreams && streams[s].open) s++;
  if (s > kMaxStreams) {
    last_error = kDosTooManyFiles;
    return 0;
  }
  uint16_t handle;
  if (!open_handle(name, kind, plus, &handle)) return 0;
  uint16_t buffer = far_alloc(kBufferSize);
  if (!buffer) {
    // The handle is open but no stream owns it yet, so it is closed here. last_error is set
    // afterwards, since this close could overwrite it.
    Regs r;
    r.ax = 0x3E00;
    r.bx = handle;
    dos(r);
    last_error = kDosOutOfMemory;
    return 0;
  }
  State& st = state(s);
  st = State();
  st.open = true;
  st.handle = handle;
  st.readable = kind == 'r' || plus;
  st.writable = kind != 'r' || plus;
  st.append = kind == 'a';
  st.buffer = buffer;
  return s;
}

int stream_error() { return last_error; }

// A pushed-back byte comes first, even on a stream that cannot be read. Bytes return as 0 to 255,
// so -1 cannot be mistaken for data.
int stream_getc(Stream s) {
  State& st = state(s);
  st.failed = false;
  if (st.pushback >= 0) {
    int c = st.pushback;
    st.pushback = -1;
    return c;
  }
  if (!st.readable) {
    fail(st, kDosAccessDenied);
    return -1;
  }
  if (st.dirty && !flush(st)) return -1;
  if (st.index >= st.count && !refill(st)) return -1;
  return peek8(st.buffer, st.index++);
}

// There is room for one byte: a second push-back before a read replaces the first.
void stream_ungetc(Stream s, uint8_t c) { state(s).pushback = c; }
bool stream_failed(Stream s) { return state(s).failed; }

bool stream_has_buffered_input(Stream s) {
  const State& st = state(s);
  return st.pushback >= 0 || (!st.dirty && st.index < st.count);
}

size_t stream_read(Stream s, FarPtr to, size_t n) {
  State& st = state(s);
  st.failed = false;
  size_t done = 0;
  if (n && st.pushback >= 0) {
    poke8(to, uint8_t(st.pushback));
    st.pushback = -1;
    done = 1;
  }
  if (done == n) return done;
  if (!st.readable) {
    fail(st, kDosAccessDenied);
    return done;
  }
  // Pending writes must reach the disk first, because the buffer is about to take read-ahead and
  // the read may cover the same bytes.
  if (st.dirty && !flush(st)) return done;
  while (done < n) {
    if (st.index < st.count) {
      uint16_t take = uint16_t(std::min<size_t>(st.count - st.index, n - done));
      uint8_t bytes[kBufferSize];
      read_block(st.buffer, st.index, bytes, take);
      write_block(far_seg(to), uint16_t(far_off(to) + done), bytes, take);
      st.index = uint16_t(st.index + take);
      done += take;
      continue;
    }
    // Less than a buffer's worth goes through refill, which reads ahead for the next call. The
    // loop then copies from the buffer or stops at the end.
    if (n - done < kBufferSize) {
      if (!refill(st)) break;
      continue;
    }
    // Large reads go straight to their place.
    st.base += st.count;
    st.count = st.index = 0;
    // FE00h is 127 buffers, the largest multiple of 512 that fits DOS's 16-bit byte count.
    uint16_t want = uint16_t(std::min<size_t>(n - done, 0xFE00)), got = 0;
    if (!dos_seek(st.handle, st.base) || !dos_transfer(0x3F, st.handle, advanced(to, done), want, &got)) {
      fail(st, last_error);
      break;
    }
    st.base += got;
    done += got;
    if (got < want) break;
  }
  return done;
}

bool stream_write(Stream s, const uint8_t* bytes, size_t n) {
  State& st = state(s);
  if (!st.writable) return fail(st, kDosAccessDenied);
  // With read-ahead in the buffer, `base` lies before the logical position; it must be moved there
  // before the buffer takes new bytes.
  if (!st.dirty) drop_read_ahead(st);
  while (n) {
    uint16_t take = uint16_t(std::min<size_t>(kBufferSize - st.count, n));
    write_block(st.buffer, st.count, bytes, take);
    st.count = uint16_t(st.count + take);
    st.index = st.count;
    st.dirty = true;
    bytes += take;
    n -= take;
    // A full buffer is flushed at once, so `count` is below 512 whenever the loop goes round and
    // `take` is never 0.
    if (st.count == kBufferSize && !flush(st)) return false;
  }
  return true;
}

bool stream_write_far(Stream s, FarPtr from, size_t n) {
  uint8_t bytes[kBufferSize];
  for (size_t done = 0; done < n;) {
    size_t take = std::min<size_t>(sizeof bytes, n - done);
    read_block(far_seg(from), uint16_t(far_off(from) + done), bytes, take);
    if (!stream_write(s, bytes, take)) return false;
    done += take;
  }
  return true;
}

uint32_t stream_tell(Stream s) {
  State& st = state(s);
  // Where appended bytes land is known only once flush has looked up the end of the file.
  if (st.dirty && st.append) flush(st);
  if (st.dirty) return st.base + st.count;
  return st.base + st.index - (st.pushback >= 0 ? 1 : 0);
}

bool stream_seek(Stream s, int64_t offset, int origin) {
  State& st = state(s);
  if (!flush(st)) return false;
  int64_t from = 0;
  // The flush above has emptied a dirty buffer, and for read-ahead stream_tell gives the logical
  // position, not the place DOS has read to.
  if (origin == 1) from = stream_tell(s);
  if (origin == 2) {
    uint32_t size;
    if (!dos_size(st.handle, &size)) return false;
    from = size;
  }
  int64_t target = from + offset;
  if (target < 0 || target > 0xFFFFFFFF) return false;
  // No DOS seek happens here; the next transfer makes it. Even a short move forward discards the
  // read-ahead.
  st.base = uint32_t(target);
  st.count = st.index = 0;
  st.pushback = -1;
  return true;
}

uint16_t stream_handle(Stream s) { return state(s).handle; }

bool stream_flush(Stream s) { return flush(state(s)); }

bool stream_close(Stream s) {
  State& st = state(s);
  if (!st.open) return true;
  bool ok = flush(st);
  // Kept across the close: if both flush and close fail, the close's error is the one reported.
  int error = last_error;
  Regs r;
  r.ax = 0x3E00;
  r.bx = st.handle;
  if (!dos(r)) {
    ok = false;
    error = last_error;
  }
  far_release(st.buffer);
  st = State();
  last_error = error;
  return ok;
}

void stream_flush_all() {
  for (Stream s = 1; s <= kMaxStreams; s++)
    if (streams[s].open) flush(streams[s]);
}

void streams_forget() {
  for (auto& st : streams) st = State();
}

void stream_close_all() {
  for (Stream s = 1; s <= kMaxStreams; s++) stream_close(s);
}

void stream_close_all_at_exit() {
  for (Stream s = 1; s <= kMaxStreams; s++) {
    try {
      stream_close(s);
    } catch (const RunError&) {
    } catch (const ProcessExit&) {
    }
    // An exception skips the reset inside stream_close, so the entry is cleared here in either
    // case.
    streams[s] = State();
  }
}

}  // namespace qel
