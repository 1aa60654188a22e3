#include "startup/start_up.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dialogs/alert_box.h"
#include "machine/data_segment.h"
#include "machine/errors.h"
#include "machine/events.h"
#include "machine/far_memory.h"
#include "machine/hooks.h"
#include "machine/interrupt_hooks.h"
#include "machine/machine.h"
#include "pc/bios_keyboard.h"
#include "pc/cpu.h"
#include "pc/dos_exec.h"
#include "pc/host_files.h"
#include "pc/pc_boot.h"
#include "pc/psp.h"
#include "screen/screen_mode.h"
#include "startup/diagnostics.h"
#include "startup/link_module.h"
#include "startup/program_image.h"
#include "startup/symbol_tables.h"
#include "system/channel_output.h"
#include "system/channels.h"
#include "system/line_input.h"
#include "values/string_heap.h"

namespace qel {

std::string program_name;
std::string temp_directory;

namespace {

int saved_argc;
char** saved_argv;
int last_run_error;  // error code of the last run, 0 if none

constexpr uint16_t kMachineStackParagraphs = 1024;  // 16 KB

// The shared line buffer keeps the last name default_extension made.
void to_line_buffer(const std::string& s) {
  size_t n = std::min(s.size(), size_t(kLineBufferSize - 1));
  write_block(kDataSeg, kDsLineBuffer, s.data(), n);
  poke8(kDataSeg, uint16_t(kDsLineBuffer + n), 0);
}

void print(const char* text) {
  flush_host_output();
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

namespace {

// An error that ended the run: its text (or "Error #" and the number) on
// standard output, its code the exit code.
[[noreturn]] void report_and_exit(int code) {
  if (code != 0) {
    if (const char* text = error_text(code)) {
      print(text);
    } else {
      char number[32];
      std::snprintf(number, sizeof number, "Error #%d", code);
      print(number);
    }
    report_run_error(code);
  }
  exit_runtime(code);
}

}  // namespace

void load_or_report() {
  if (saved_argc > 1) {
    saved_argc = 0;
    program_name = saved_argv[1];
    std::string file = default_extension(program_name, ".QEL");
    std::vector<uint8_t> first_line;
    int error = 0;
    bool readable = read_program_file(file, &first_line, 199, &error);
    if (!readable || !quick_header_test(first_line)) {
      print("No QEL-BASIC-Program\n");
      if (readable) report_not_a_program(file);
      else report_unreadable(file, error);
      exit_runtime(-1);
    }
    LoadFailure failure = load_program_file();
    print(failure == kLoadCannotOpen ? "File I/O Error\n"
          : failure == kLoadBadCode  ? "Bad program code\n"
                                     : "No QEL-BASIC PC\n");
    exit_runtime(failure == kLoadCannotOpen ? -1 : -2);
  }
  report_and_exit(last_run_error);
}

// A program waiting for a key when no more input will come is stopped as
// a confirmed break would stop it, rather than left waiting for ever.
void stop_at_end_of_input() {
  flush_host_output();
  std::fprintf(stderr, "qelrun: end of input while the program waits for a key\n");
  raise(kErrStopped);
}

namespace {

// Steps 1 to 9 of the start: the PC, the string space, the hooks, the
// machine stack, the screen, the host, the channels.  Memory that cannot
// be had is error -8, which ends the process as an error of the run does.
void start_machine(int argc, char** argv) {
  stop_signal = 0;  // a run started again in one process (tests, the fuzzer)
  stop_taken = 0;
  std::vector<std::string> tail;
  for (int i = 2; i < argc; i++) tail.emplace_back(argv[i]);
  pc_boot(tail);
  // A DOS terminate call or a processor fault of the program's own machine
  // code ends the run as OP_EXIT_CODE does; machine code that a call or an
  // interrupt of the run time starts uses the machine's processor stack.
  dos_exit_hook = exit_runtime;
  cpu_machine_stack = [] { return far_ptr(M.stack_seg, M.sp); };
  // 1. The command tail ends with a NUL for those who read it as a C text.
  poke8(kPspSeg, uint16_t(kPspTail + peek8(kPspSeg, kPspTailLength)), 0);
  // 2, 3.
  if (const char* t = std::getenv("TEMP")) temp_directory = t;
  saved_argc = argc;
  saved_argv = argv;
  // 4.
  clear_symbol_table_descriptors();
  // 5.
  init_string_heap();
  // 6. Real arithmetic is done in software and integer division checks
  //    its divisor, so no floating-point exception can arise.
  // 7.
  install_interrupt_hooks();
  // 8.
  M.stack_paragraphs = kMachineStackParagraphs;
  M.stack_seg = far_alloc(uint32_t(kMachineStackParagraphs) * 16);
  if (!M.stack_seg) raise(kErrOutOfMemory);
  screen_start_up();  // the mouse is initialised after it once it exists
  if (host_hooks.attach) host_hooks.attach();
  set_end_of_input_handler(stop_at_end_of_input);
  channels_init();
  line_input_init();
  // 9. Expanded memory is detected here once it exists.
  link_scratch_seg = far_alloc(kLinkScratchSize);
  if (!link_scratch_seg) raise(kErrOutOfMemory);
}

// Whatever ends the run, every byte written reaches its file and the host
// gets back what was taken from it.
int end_process(const ProcessExit& e) {
  close_channels_at_exit();
  // Expanded memory is released here once it exists.
  restore_interrupt_hooks();
  if (host_hooks.finish) host_hooks.finish();
  return e.code & 0xFF;
}

}  // namespace

int start_up(int argc, char** argv, const HostHooks& host) {
  host_hooks = host;
  run_time_hooks.ask_stop = AskStopQuestion;
  run_time_hooks.print_to_screen = PrintToScreen;
  try {
    try {
      start_machine(argc, argv);
    } catch (const RunError& e) {
      report_and_exit(e.code);
    }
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
    return end_process(e);
  }
}

}  // namespace qel
