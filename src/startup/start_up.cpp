#include "startup/start_up.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/display.h"
#include "host/host_ports.h"
#include "host/host_signals.h"
#include "host/screen_files.h"
#include "host/speaker_log.h"
#include "machine/data_segment.h"
#include "machine/errors.h"
#include "machine/far_memory.h"
#include "machine/interrupt_hooks.h"
#include "machine/machine.h"
#include "machine/run_time_state.h"
#include "pc/bios_keyboard.h"
#include "pc/dos_environment.h"
#include "pc/cpu.h"
#include "pc/dos_exec.h"
#include "pc/load_and_execute.h"
#include "pc/pc_boot.h"
#include "pc/psp.h"
#include "pc/speaker.h"
#include "screen/screen_mode.h"
#include "startup/child_program.h"
#include "startup/link_module.h"
#include "startup/program_image.h"
#include "startup/symbol_tables.h"
#include "system/channels.h"
#include "system/line_input.h"
#include "values/string_heap.h"

namespace qel {

std::string program_name;
std::string temp_directory;
KEPT_WITH_THE_RUN(program_name);
KEPT_WITH_THE_RUN(temp_directory);

namespace {

std::string first_program;  // the program file the run time loads first; empty: none
bool first_loaded;
int last_run_error;  // error code of the last run, 0 if none
KEPT_WITH_THE_RUN(first_program);
KEPT_WITH_THE_RUN(first_loaded);
KEPT_WITH_THE_RUN(last_run_error);

constexpr uint16_t kMachineStackParagraphs = 1024;  // 16 KB

// The shared line buffer keeps the last name default_extension made.
void to_line_buffer(const std::string& s) {
  size_t n = std::min(s.size(), size_t(kLineBufferSize - 1));
  write_block(kDataSeg, kDsLineBuffer, s.data(), n);
  poke8(kDataSeg, uint16_t(kDsLineBuffer + n), 0);
}

void print(const char* text) {
  display().flush();
  std::fputs(text, stdout);
  std::fflush(stdout);
}

}  // namespace

std::string default_extension(const std::string& name, const char* extension) {
  std::string result = name;
  size_t i = name.size();
  while (i > 0 && name[i - 1] != '.' && name[i - 1] != '\\' && name[i - 1] != '/' && name[i - 1] != ':') i--;
  if (i == 0 || name[i - 1] != '.') {
    result += extension;
  } else {
    std::string ext = name.substr(i);
    if (strcasecmp(ext.c_str(), "DIZ") == 0) {
      result = name.substr(0, i - 1) + extension;
    } else if (strcasecmp(ext.c_str(), "LST") == 0) {
      result = name.substr(0, i - 1) + extension;
      result.back() = 'A';
    }
  }
  to_line_buffer(result);
  return result;
}

void exit_runtime(int code) {
  close_channels_at_exit();  // every byte written reaches its file, whatever ends the run
  // Expanded memory is released here once it exists.
  restore_interrupt_hooks();
  throw ProcessExit{code};
}

void load_or_report() {
  if (!first_loaded && !first_program.empty()) {
    first_loaded = true;
    program_name = first_program;
    std::vector<uint8_t> file;
    if (!read_program_file(default_extension(program_name, ".QEL"), &file, 199) || !quick_header_test(file)) {
      print("No QEL-BASIC-Program\n");
      exit_runtime(-1);
    }
    LoadFailure failure = load_program_file();
    print(failure == kLoadCannotOpen ? "File I/O Error\n"
          : failure == kLoadBadCode  ? "Bad program code\n"
                                     : "No QEL-BASIC PC\n");
    exit_runtime(failure == kLoadCannotOpen ? -1 : -2);
  }
  int code = last_run_error;
  if (code != 0) {
    if (const char* text = error_text(code)) {
      print(text);
    } else {
      char number[32];
      std::snprintf(number, sizeof number, "Error #%d", code);
      print(number);
    }
  }
  exit_runtime(code);
}

// A program waiting for a key when no more input will come is stopped as
// a confirmed break would stop it, rather than left waiting for ever.
void stop_at_end_of_input() {
  display().flush();
  std::fprintf(stderr, "qelrun: end of input while the program waits for a key\n");
  raise(kErrStopped);
}

void start_run_time() {
  // 1. The command tail ends with a NUL for those who read it as a C text.
  uint16_t psp = dos_current_psp();
  poke8(psp, uint16_t(kPspTail + peek8(psp, kPspTailLength)), 0);
  // 2, 3. "TEMP" as the environment block has it.
  environment_value(peek16(psp, kPspEnvironment), "TEMP", &temp_directory);
  // 4.
  clear_symbol_table_descriptors();
  // 5.
  init_string_heap();
  // 6. Real arithmetic is done in software and integer division checks
  //    its divisor, so no floating-point exception can arise.
  // 7. The hooks are the first run time's (install_interrupt_hooks); a
  //    child of this system shares its parent's.
  // 8.
  M.stack_paragraphs = kMachineStackParagraphs;
  M.stack_seg = far_alloc(uint32_t(kMachineStackParagraphs) * 16);
  screen_start_up();  // the mouse is initialised after it once it exists
  channels_init();
  line_input_init();
  // 9. Expanded memory is detected here once it exists.
  link_scratch_seg = far_alloc(kLinkScratchSize);
}

int run_time_main(const std::string& program) {
  first_program = program;
  first_loaded = false;
  try {
    start_run_time();
    for (;;) {
      try {  // exit_point and error_point
        load_or_report();
      } catch (const BackToExitPoint&) {
      } catch (const RunError& e) {
        last_run_error = e.code ? e.code : 1;
        try {
          size_symbol_tables();
        } catch (const RunError&) {
        }
      }
    }
  } catch (const ProcessExit& e) {
    return e.code;
  }
}

int start_up(int argc, char** argv) {
  std::vector<std::string> tail;
  for (int i = 2; i < argc; i++) tail.emplace_back(argv[i]);
  pc_boot(tail, argc > 1 ? default_extension(argv[1], ".QEL") : "");
  // A DOS terminate call or a processor fault of the program's own machine
  // code ends the run as OP_EXIT_CODE does; machine code that a call or an
  // interrupt of the run time starts uses the machine's processor stack.
  dos_exit_hook = exit_runtime;
  cpu_machine_stack = [] { return far_ptr(M.stack_seg, M.sp); };
  set_qel_program_runner(run_child_program);
  install_interrupt_hooks();
  install_host_signals();
  std::string port_error;
  if (!host_ports_init(&port_error)) {
    std::fprintf(stderr, "qelrun: %s\n", port_error.c_str());
    std::exit(255);
  }
  display_init();
  speaker_log_start();
  set_end_of_input_handler(stop_at_end_of_input);
  int code = run_time_main(argc > 1 ? argv[1] : "");
  // The process ends, however the run ended.
  host_ports_close();
  speaker_off();  // a PC would go on beeping; the host need not
  speaker_log_close();
  display().finish();
  write_screen_files();
  return code & 0xFF;
}

}  // namespace qel
