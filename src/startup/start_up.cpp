#include "startup/start_up.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dialogs/alert_box.h"
#include "dialogs/window_set_up.h"
#include "ems/item_store.h"
#include "machine/data_segment.h"
#include "machine/errors.h"
#include "machine/events.h"
#include "machine/far_memory.h"
#include "machine/hooks.h"
#include "machine/interrupt_hooks.h"
#include "machine/machine.h"
#include "machine/run_time_state.h"
#include "pc/bios_keyboard.h"
#include "pc/cpu.h"
#include "pc/dos_environment.h"
#include "pc/dos_exec.h"
#include "pc/ems_machine_state.h"
#include "pc/host_files.h"
#include "pc/pc_boot.h"
#include "pc/psp.h"
#include "screen/drivers.h"
#include "screen/mouse.h"
#include "screen/save_area.h"
#include "screen/screen_mode.h"
#include "startup/child_program.h"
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

void load_or_report() {
  if (!first_loaded && !first_program.empty()) {
    first_loaded = true;
    program_name = first_program;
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
  int code = last_run_error;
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

// A program waiting for a key when no more input will come is stopped as
// a confirmed break would stop it, rather than left waiting for ever.
void stop_at_end_of_input() {
  flush_host_output();
  std::fprintf(stderr, "qelrun: end of input while the program waits for a key\n");
  raise(kErrStopped);
}

namespace {

// The run time's own start, which every child program of this system makes
// too.  The first run time alone hooks the interrupts (a child shares its
// parent's) and gives the host its turn to attach once the screen is set up.
void start_run_time(bool first) {
  // 1. The command tail ends with a NUL for those who read it as a C text.
  uint16_t psp = dos_current_psp();
  poke8(psp, uint16_t(kPspTail + peek8(psp, kPspTailLength)), 0);
  // 2, 3. "TEMP" as the environment block has it.
  environment_value(peek16(psp, kPspEnvironment), "TEMP", &temp_directory);
  set_swap_directory(temp_directory);
  // 4.
  clear_symbol_table_descriptors();
  // 5.
  init_string_heap();
  // 6. Real arithmetic is done in software and integer division checks
  //    its divisor, so no floating-point exception can arise.
  // 7.
  if (first) install_interrupt_hooks();
  // 8.
  M.stack_paragraphs = kMachineStackParagraphs;
  M.stack_seg = far_alloc(uint32_t(kMachineStackParagraphs) * 16);
  screen_start_up();
  if (first && host_hooks.attach) host_hooks.attach();
  InitMouse();  // once the host has said whether a mouse reaches the PC
  if (first) set_end_of_input_handler(stop_at_end_of_input);
  channels_init();
  line_input_init();
  // 9.
  store_open();
  link_scratch_seg = far_alloc(kLinkScratchSize);
  // Without its stack or the link pass's scratch block the machine cannot
  // run at all (a child of this system may find little memory left); the
  // run ends reporting it.
  if (!M.stack_seg || !link_scratch_seg) raise(kErrOutOfMemory);
}

// Whatever ends the run, every byte written reaches its file and the
// hooked vectors are given back.
int end_run(const ProcessExit& e) {
  // The channels are closed, the item store's expanded memory goes back
  // unless it is kept, and so does a screen copy still held.  (They call
  // DOS and the manager through the vectors, and a handler of the
  // program's that ends the run or fails there ends that part of the
  // clean-up, not the process.)
  try {
    close_channels_at_exit();
  } catch (...) {
  }
  try {
    store_shut_down();
    release_save_slot();
  } catch (...) {
  }
  restore_interrupt_hooks();
  return e.code;
}

int run(const std::string& program, bool first) {
  first_program = program;
  first_loaded = false;
  try {
    try {
      start_run_time(first);
    } catch (const RunError& e) {
      last_run_error = e.code;
      first_loaded = true;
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
    return end_run(e);
  }
}

}  // namespace

int run_time_main(const std::string& program) { return run(program, false); }

int start_up(int argc, char** argv, const HostHooks& host) {
  host_hooks = host;
  run_time_hooks.ask_stop = AskStopQuestion;
  run_time_hooks.print_to_screen = PrintToScreen;
  stop_signal = 0;  // a run started again in one process (tests, the fuzzer)
  stop_taken = 0;
  run_time_hooks.set_up_windows = set_up_windows;
  run_time_hooks.clear_current_window = clear_current_window;
  run_time_hooks.drawing_window_size = drawing_window_size;
  std::vector<std::string> tail;
  for (int i = 2; i < argc; i++) tail.emplace_back(argv[i]);
  pc_boot(tail, argc > 1 ? default_extension(argv[1], ".QEL") : "");
  ems_machine_state_attach();
  // A DOS terminate call or a processor fault of the program's own machine
  // code ends the run as OP_EXIT_CODE does; machine code that a call or an
  // interrupt of the run time starts uses the machine's processor stack.
  dos_exit_hook = exit_runtime;
  cpu_machine_stack = [] { return far_ptr(M.stack_seg, M.sp); };
  set_qel_program_runner(run_child_program);
  int code = run(argc > 1 ? argv[1] : "", true);
  ems_machine_state_detach();  // what is still allocated outlives the process
  // The host gets back what was taken from it, however the run ended.
  if (host_hooks.finish) host_hooks.finish();
  return code & 0xFF;
}

}  // namespace qel
