/*
 * Builds, reads and edits DOS environment blocks in emulated memory. Each operation works on the
 * whole block: read_variables takes it apart into texts, and block_bytes puts texts and trailer
 * together again. New blocks, for the run time or a child, go through write_block_for, which
 * allocates them with spare room; set_environment_value later rewrites a block within that room
 * and cannot enlarge it.
 */
#include "pc/dos_environment.h"

#include <cstdlib>
#include <vector>

#include "pc/dos_drives.h"
#include "pc/dos_memory.h"
#include "pc/memory.h"

namespace qel {

namespace {

constexpr size_t kMaxEnvironment = 0x8000;  // as DOS allows
constexpr size_t kRoomToSet = 256;          // free space after the trailer, for SET

size_t block_size(uint16_t seg) { return std::min<size_t>(size_t(dos_block_paragraphs(seg)) * 16, kMaxEnvironment); }

// The NAME=value texts of a block, read no further than the block reaches,
// and where its trailer starts.
std::vector<std::string> read_variables(uint16_t seg, size_t* trailer = nullptr) {
  std::vector<std::string> vars;
  size_t limit = block_size(seg), i = 0;
  std::string text;
  for (; i < limit; i++) {
    char c = char(peek8(seg, uint16_t(i)));
    if (c) {
      text += c;
    } else if (text.empty()) {
      break;
    } else {
      vars.push_back(std::move(text));
      text.clear();
    }
  }
  // For "A=1" the loop stops at the second zero, i = 4, and the trailer starts at 5. An empty
  // block has two zeros and stops at i = 0, so its trailer starts at 2.
  if (trailer) *trailer = std::min(i + (vars.empty() ? 2 : 1), limit);
  return vars;
}

std::string block_bytes(const std::vector<std::string>& vars, std::string_view trailer) {
  std::string bytes;
  for (const auto& v : vars) bytes += v + '\0';
  if (vars.empty()) bytes += '\0';
  bytes += '\0';
  bytes += trailer;
  return bytes;
}

uint16_t write_block_for(const std::vector<std::string>& vars, const std::string& program) {
  // The explicit length 2 keeps the zero byte, which would otherwise end the literal.
  std::string bytes = block_bytes(vars, std::string("\x01\0", 2) + program + '\0');
  if (bytes.size() > kMaxEnvironment) return 0;
  // Rounded up to paragraphs: 40 bytes of content give (40 + 256 + 15) / 16 = 19, or 304 bytes.
  uint16_t seg = dos_allocate(uint16_t((bytes.size() + kRoomToSet + 15) / 16));
  if (seg) {
    fill_block(seg, 0, 0, uint32_t(bytes.size() + kRoomToSet));
    write_block(seg, 0, bytes.data(), bytes.size());
  }
  return seg;
}

bool names_variable(const std::string& var, const std::string& name) {
  // The '=' must follow at once, so PATH does not match "PATHEXT=...". Letter case counts.
  return var.size() > name.size() && var.compare(0, name.size(), name) == 0 && var[name.size()] == '=';
}

}  // namespace

uint16_t make_run_time_environment(const std::string& program_dos_path) {
  std::vector<std::string> vars = {std::string("COMSPEC=") + kCommandInterpreterPath};
  std::string temp;
  if (const char* host_temp = std::getenv("TEMP"); host_temp && host_to_dos_path(host_temp, &temp))
    vars.push_back("TEMP=" + temp);
  return write_block_for(vars, program_dos_path);
}

uint16_t copy_environment(uint16_t from, const std::string& program_dos_path) {
  return write_block_for(from ? read_variables(from) : std::vector<std::string>{}, program_dos_path);
}

bool environment_value(uint16_t seg, const std::string& name, std::string* value) {
  for (const auto& v : read_variables(seg)) {
    if (names_variable(v, name)) {
      *value = v.substr(name.size() + 1);
      return true;
    }
  }
  return false;
}

std::vector<std::string> environment_variables(uint16_t seg) { return read_variables(seg); }

bool set_environment_value(uint16_t seg, const std::string& name, const std::string& value) {
  size_t trailer_at = 0, size = block_size(seg);
  std::vector<std::string> vars = read_variables(seg, &trailer_at);
  std::string trailer(size - trailer_at, '\0');
  read_block(seg, uint16_t(trailer_at), trailer.data(), trailer.size());
  // The trailer moves when the variables change length, so it is saved first, up to the zero that
  // ends the program path. Without the leading word 1 there is none to keep.
  if (trailer.size() >= 2 && trailer[0] == 1 && trailer[1] == 0) {
    size_t end = trailer.find('\0', 2);
    trailer.resize(end == std::string::npos ? trailer.size() : end + 1);
  } else {
    trailer.clear();
  }
  // Removes duplicates as well; the new text goes to the end, so the order can change.
  std::erase_if(vars, [&](const std::string& v) { return names_variable(v, name); });
  if (!value.empty()) vars.push_back(name + "=" + value);
  std::string bytes = block_bytes(vars, trailer);
  // Tested before the write, so a refusal leaves the block as it was.
  if (bytes.size() > size) return false;
  write_block(seg, 0, bytes.data(), bytes.size());
  return true;
}

}  // namespace qel
