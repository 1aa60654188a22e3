// Feeds arbitrary bytes to the loader and the link pass as a program file.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "machine/errors.h"
#include "machine/far_memory.h"
#include "machine/machine.h"
#include "pc/pc_boot.h"
#include "startup/link_module.h"
#include "startup/program_image.h"
#include "startup/start_up.h"
#include "startup/symbol_tables.h"

// Runs one input from a fresh boot: the stack and link scratch segments are allocated here, before
// link_program is called.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qel;
  pc_boot({});
  clear_symbol_table_descriptors();
  M.stack_paragraphs = 1024;
  // 1024 paragraphs of 16 bytes are 16384 bytes, so this size and stack_paragraphs must change
  // together.
  M.stack_seg = far_alloc(16384);
  link_scratch_seg = far_alloc(kLinkScratchSize);
  std::vector<uint8_t> file(data, data + size);
  if (quick_header_test(file)) {
    ProgramImage image = parse_program(file);
    if (image.status == ImageStatus::ok) {
      // Run errors and process exits are accepted outcomes; another exception type would escape to
      // the fuzzer.
      try {
        install_program(image);
        link_program();
      } catch (const RunError&) {
      } catch (const ProcessExit&) {
      }
    }
  }
  return 0;
}
