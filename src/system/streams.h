// Buffered binary file streams over DOS handles, as the run-time library
// has them: opened with a mode string ("rb", "wb", "ab", "rb+", "ab+"),
// read and written by character or block, positioned, one character of
// push-back, flushed and closed.  Each stream keeps its 512-byte buffer in
// DOS memory and talks to DOS through interrupt 21h only.
//
// A failing operation leaves the system error number in stream_error()
// (the DOS error code; 28 for a disk that took fewer bytes than written).
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/memory.h"

namespace qel {

// 1 .. kMaxStreams; 0 is no stream.
using Stream = int16_t;
constexpr int kMaxStreams = 20;

// Error number of a full disk (the write took fewer bytes).
constexpr int kDiskFullError = 28;

// Opens the file whose ASCIIZ name is at `name`; 0 on failure.
Stream stream_open(FarPtr name, const char* mode);
// The error of the last operation that failed.
int stream_error();

// Next byte, or -1 at the end of the file (or on a read error: see stream_failed).
int stream_getc(Stream s);
void stream_ungetc(Stream s, uint8_t c);
// True if the last stream_getc / stream_read met a read error, not the end.
bool stream_failed(Stream s);
// Bytes already read from the file and not yet taken (the push-back included).
bool stream_has_buffered_input(Stream s);

// Reads up to n bytes to far memory (offsets wrap inside the segment);
// returns how many were read.
size_t stream_read(Stream s, FarPtr to, size_t n);
// False on failure (the bytes that fitted are still written).
bool stream_write(Stream s, const uint8_t* bytes, size_t n);
bool stream_write_far(Stream s, FarPtr from, size_t n);

// origin 0 start, 1 current position, 2 end; false (and no move) if the
// position would come before the start or the file cannot be positioned.
bool stream_seek(Stream s, int64_t offset, int origin);
uint32_t stream_tell(Stream s);
uint16_t stream_handle(Stream s);

bool stream_flush(Stream s);
// Flushes and closes; false if either failed (the stream is closed anyway).
bool stream_close(Stream s);
// Flushes every open stream (failures ignored).
void stream_flush_all();
// Closes every open stream (failures ignored).
void stream_close_all();
// The same at the end of the process, where nothing may stop the rest
// being closed: a DOS call that a handler of the program's own (machine
// code on interrupt 21h) turns into an error, or into the end of the
// process, loses that stream only.
void stream_close_all_at_exit();
// Forgets every stream without closing it: the PC under them was restarted.
void streams_forget();

}  // namespace qel
