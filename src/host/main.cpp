// qelrun PROGRAM[.QEL] [arguments for the program's command tail]
//
// `qelrun --help` and `qelrun --version`, given as the only argument, say
// what qelrun is; a setting with a value qelrun does not know stops it
// before anything runs.
#include <cstdio>
#include <cstring>
#include <string>

#include "host/host_hooks.h"
#include "host/settings.h"
#include "startup/start_up.h"

namespace {

const char* const kHelp =
    "qelrun: runs a compiled QEL-BASIC PC program on a stand-in PC.\n"
    "\n"
    "  qelrun PROGRAM [ARGUMENTS...]\n"
    "\n"
    "PROGRAM is the program file; .QEL is added when it has no extension.  The\n"
    "ARGUMENTS form the DOS command tail the program sees.  The program's screen\n"
    "is shown in a window, in the terminal or, headless, as text on standard\n"
    "output (QEL_DISPLAY=window, terminal, none or auto).\n"
    "\n"
    "Settings are environment variables: QEL_DISPLAY, QEL_ADAPTER, QEL_SCALE,\n"
    "QEL_WINDOW_SIZE, QEL_CHARSET, QEL_INPUT, QEL_CLOCK, QEL_CLOCK_START,\n"
    "QEL_SPEED, QEL_SCREEN_TEXT, QEL_SCREENSHOT, QEL_TRACE, QEL_LISTING,\n"
    "QEL_LINE_HISTORY, QEL_DRIVE_A to QEL_DRIVE_Z, QEL_LPT1 to QEL_LPT4,\n"
    "QEL_COM1 to QEL_COM4, TEMP.  See qelrun(1).\n"
    "\n"
    "The exit code is the program's: 0 at its end, the code of an error it does\n"
    "not trap, 255 for a file that is not a program, 254 for a broken one.\n"
    "Standard error says where and why a run or a load failed.\n"
    "\n"
    "  --help       this text\n"
    "  --version    the version\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) return std::fputs(kHelp, stdout), 0;
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) return std::printf("qelrun %s\n", QEL_VERSION), 0;
  if (argc > 1) {
    std::string problem = qel::check_settings();
    if (!problem.empty()) {
      std::fprintf(stderr, "qelrun: %s\n", problem.c_str());
      return 255;
    }
  }
  return qel::start_up(argc, argv, qel::make_host_hooks());
}
