/*
 * Assembles the source, writes it as CASE.QEL in a fresh temporary directory, runs qelrun there
 * through a shell and collects its standard output and exit code. Both directories are removed at
 * the end.
 */
#include "program_runner.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "assembler.h"

namespace qel::test {

ProgramResult run_program_source(const std::string& source) {
  ProgramResult result;
  QelFile file;
  std::string error;
  if (!assemble(source, "case", &file, &error)) {
    ADD_FAILURE() << "assembly failed: " << error;
    return result;
  }
  // mkdtemp writes the final name over the X's, so this must be a writable array.
  char dir_template[] = "/tmp/qel_case_XXXXXX";
  if (!mkdtemp(dir_template)) {
    ADD_FAILURE() << "no temporary directory";
    return result;
  }
  std::filesystem::path dir = dir_template;
  std::vector<uint8_t> bytes = write_qel(file);
  // The temporary stream closes at the end of this statement, so the file is complete before
  // qelrun opens it.
  std::ofstream(dir / "CASE.QEL", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
  std::filesystem::path state = dir.string() + ".state";  // outside drive C:
  std::string command = "cd '" + dir.string() + "' && QEL_DISPLAY=none QEL_STATE_DIR='" + state.string() + "' '" QELRUN_PATH
                        "' CASE.QEL </dev/null";
  if (FILE* out = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, out)) > 0) result.output.append(buffer, n);
    int status = pclose(out);
    // The status is the shell's, which passes on qelrun's exit code; -1 means a signal ended the
    // shell itself.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  } else {
    ADD_FAILURE() << "cannot start qelrun";
  }
  std::filesystem::remove_all(dir);
  std::filesystem::remove_all(state);
  return result;
}

}  // namespace qel::test
