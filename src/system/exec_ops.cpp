// Running other programs: a command line through the command interpreter
// COMSPEC names, or a program file directly, both through DOS's load and
// execute (4B00h), the program waiting until the child ends.  Every open
// stream is flushed first, so that the child finds on disk what the
// program has written; streams stay open and nothing is given back.
#include <string>

#include "machine/data_segment.h"
#include "machine/machine.h"
#include "pc/dos_environment.h"
#include "pc/dos_exec.h"
#include "pc/interrupts.h"
#include "pc/psp.h"
#include "screen/pointer.h"
#include "system/streams.h"
#include "values/string_heap.h"

namespace qel {

namespace {

// The exec area: the parameter block, the command tail, two unnamed FCBs.
constexpr uint16_t kExecBlock = kDsExecArea, kExecTail = kDsExecArea + 16;
constexpr uint16_t kExecFcb1 = kExecTail + 128, kExecFcb2 = kExecFcb1 + 16;
constexpr size_t kMaxCommand = 123;  // with "/c ", the length byte and CR: the 128 bytes of a tail
constexpr size_t kMaxName = 126;

// 4B00h on `name` with the tail text: the word 4Dh reports, or the DOS
// error code negated.
int32_t load_and_execute(const std::string& name, const std::string& tail) {
  write_block(kDataSeg, kDsLineBuffer, name.c_str(), name.size() + 1);
  poke8(kDataSeg, kExecTail, uint8_t(tail.size()));
  write_block(kDataSeg, kExecTail + 1, tail.data(), tail.size());
  poke8(kDataSeg, uint16_t(kExecTail + 1 + tail.size()), '\r');
  for (uint16_t fcb : {kExecFcb1, kExecFcb2}) {
    poke8(kDataSeg, fcb, 0);
    fill_block(kDataSeg, uint16_t(fcb + 1), ' ', 11);
  }
  poke16(kDataSeg, kExecBlock, 0);  // the child gets a copy of the environment
  poke32(kDataSeg, kExecBlock + 2, far_ptr(kDataSeg, kExecTail));
  poke32(kDataSeg, kExecBlock + 6, far_ptr(kDataSeg, kExecFcb1));
  poke32(kDataSeg, kExecBlock + 10, far_ptr(kDataSeg, kExecFcb2));
  stream_flush_all();
  HidePointer();  // the child gets a screen without the run time's pointer on it
  Regs r;
  r.ax = 0x4B00;
  r.ds = kDataSeg;
  r.dx = kDsLineBuffer;
  r.es = kDataSeg;
  r.bx = kExecBlock;
  call_interrupt(0x21, r);
  // The child may have reset, shown or hidden the mouse driver's pointer;
  // the run time takes it as hidden, its next read shows it again.
  pointerShown = false;
  if (r.carry()) return -int32_t(r.ax);
  r = Regs{};
  r.ax = 0x4D00;
  call_interrupt(0x21, r);
  return r.ax;
}

char switch_character() {
  Regs r;
  r.ax = 0x3700;
  call_interrupt(0x21, r);
  return char(r.dx & 0xFF);
}

}  // namespace

// 655: command → the interpreter's exit status, or -1 when it cannot run.
void op_run_command() {
  std::string command = pop_string_copy(kMaxCommand + 1);
  std::string interpreter;
  if (!environment_value(peek16(dos_current_psp(), kPspEnvironment), "COMSPEC", &interpreter) ||
      command.size() > kMaxCommand || interpreter.size() > kMaxName) {
    push_int(-1);
    return;
  }
  std::string tail = command.empty() ? "" : std::string(1, switch_character()) + "c " + command;
  int32_t result = load_and_execute(interpreter, tail);
  push_int(result < 0 ? -1 : int16_t(result));
}

// 1019: path, tail → termination type × 256 + exit code, or the DOS error
// code − 256 when DOS cannot run the file.
void op_exec_program() {
  std::string tail = pop_string_copy(kMaxName);
  std::string path = pop_string_copy(kMaxName);
  int32_t result = load_and_execute(path, tail);
  push_int(result < 0 ? -result - 256 : result);
}

}  // namespace qel
