// Reading a program file into modules in emulated memory.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "machine/data_segment.h"
#include "machine/dispatch.h"
#include "machine/errors.h"
#include "machine/far_memory.h"
#include "machine/fused_code.h"
#include "pc/host_files.h"
#include "startup/clear_variables.h"
#include "startup/diagnostics.h"
#include "startup/modules.h"
#include "startup/program_image.h"
#include "startup/start_up.h"
#include "startup/symbol_tables.h"

namespace qel {

namespace {

// Replaces every opcode word by its executable word and writes END after
// the last instruction.  The code was checked when it was read.
void translate(uint16_t seg, uint16_t length) {
  // Walks the code in place, as check_code does. Each opcode is read before it is overwritten, and
  // operand words stay as they are. The 16-bit position cannot wrap, since allocate_block has
  // already refused code too long for one block.
  uint16_t pos = 0;
  while (pos < length) {
    uint16_t op = peek16(seg, pos);
    poke16(seg, pos, executable_word(op));
    int8_t count = op_info[op].operands;
    // With count -2 two operand words come before the length: an opcode at 10 has its length at
    // 16, with count -1 at 12.
    uint16_t block_length = count < 0 ? peek16(seg, uint16_t(pos + 2 + (count == -2 ? 4 : 0))) : 0;
    pos = uint16_t(pos + 2 + 2 * operand_words(count, block_length, block_length));
  }
  // END lies beyond the length, in the room code_block_size leaves: at least 8 bytes, as 100 bytes
  // of code get a block of 128.
  if (length) poke16(seg, pos, executable_word(Op::OP_END));
}

uint16_t allocate_block(uint32_t bytes) {
  if (bytes > kMaxBlockSize) raise(kErrProcTooBig);
  uint16_t seg = far_alloc_zeroed(1, bytes);
  if (!seg) raise(kErrOutOfMemory);
  return seg;
}

void install_module(Module m, const ModuleImage& image) {
  uint16_t s = image.statement_count;
  // The block has room for at least 16 entries more than the count, so the extra entry from the
  // file fits: 20 statements get 288 bytes, of which the file fills 126.
  uint16_t statements = allocate_block(statement_table_size(s));
  m.set_statements(statements, s);
  uint16_t c = uint16_t(image.code.size());
  uint16_t code = allocate_block(code_block_size(c));
  m.set_code(code, c);
  write_block(code, 0, image.code.data(), c);
  write_block(statements, 0, image.statements.data(), image.statements.size());
  translate(code, c);
}

}  // namespace

LoadFailure read_program_image(ProgramImage* image) {
  std::vector<uint8_t> bytes;
  std::string file = default_extension(program_name, ".QEL");
  int error = 0;
  if (!read_program_file(file, &bytes, SIZE_MAX, &error)) {
    report_unreadable(file, error);
    return kLoadCannotOpen;
  }
  *image = parse_program(bytes);
  switch (image->status) {
    case ImageStatus::bad_header:
      report_bad_header(file);
      return kLoadBadHeader;
    case ImageStatus::bad_code:
      report_bad_code(file, image->problem);
      return kLoadBadCode;
    case ImageStatus::bad_table_tag:  // silent on standard output
      report_bad_code(file, image->problem);
      // This call must not come back: control would run on into the ok case and report success.
      exit_runtime(-2);
    case ImageStatus::ok:
      break;
  }
  return kLoadNone;
}

LoadFailure load_program_file() {
  ProgramImage image;
  if (LoadFailure failure = read_program_image(&image)) return failure;
  install_program(image);
  // A restart or a program run by the program comes back here, with the
  // machine and host stacks unwound.
  for (;;) {
    // A restart links and runs the blocks already in memory, while a replacement is installed
    // first. That install runs outside the try, so an exception from it leaves the loop.
    try {
      link_and_run();
      break;
    } catch (const RestartProgram&) {
    } catch (ReplaceProgram& next) {
      install_program(next.image);
    }
  }
  exit_runtime(0);
}

void install_program(const ProgramImage& image) {
  release_program();
  for (int i = 0; i < kTableCount; i++) symbol_tables[i].read_count = image.table_counts[i];
  size_symbol_tables();
  Module current = first_module();
  for (size_t i = 0; i < image.modules.size(); i++) {
    if (i > 0) {
      uint16_t seg = far_alloc_zeroed(1, kModuleRecordSize);
      if (!seg) raise(kErrOutOfMemory);
      Module m{far_ptr(seg, 0)};
      // Linked before it is filled, so release_program reaches the record even if install_module
      // stops halfway.
      m.set_previous(current);
      current.set_next(m);
      current = m;
    }
    install_module(current, image.modules[i]);
  }
}

void release_program() {
  clear_variables();
  for (auto& t : symbol_tables) t.read_count = t.current_count = 0;
  forget_fused_code();
  Module last = first_module();
  for (int n = 0; last.next() && n < kMaxModules; n++) last = last.next();
  Module m = last;
  for (int n = 0; m && n < kMaxModules; n++) {
    // Read before the record that holds it is released.
    Module before = m.previous();
    far_release(m.code_seg());
    far_release(m.statements_seg());
    // The first record is part of the data segment, not a block of its own.
    if (m.at != first_module().at) far_release(far_seg(m.at));
    m = before;
  }
  fill_block(kDataSeg, kDsFirstModule, 0, kModuleRecordSize);
}

}  // namespace qel
