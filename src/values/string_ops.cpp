// String opcodes: literals, variables, concatenation, substrings, search,
// comparison, case and blanks, in-place assignment forms, memory and heap
// figures.  Operand strings that are temporaries are released once read;
// every result is a new temporary.  Positions are 1-based and taken from
// the low 16 bits of their integers.
#include <algorithm>
#include <cstring>
#include <string>

#include "machine/dispatch.h"
#include "machine/errors.h"
#include "machine/machine.h"
#include "values/arrays.h"
#include "values/string_heap.h"
#include "values/variable_access.h"

namespace qel {

namespace {

FarPtr string_at(int depth) { return slot_far(slot(depth)); }

// The string operand at `depth` is consumed and `result` takes its slot.
void replace_string(int depth, FarPtr result) {
  ReleaseTemp(string_at(depth));
  set_slot_far(slot(depth), result);
}
// The string operand at `depth` is consumed and the integer takes its slot.
void replace_by_int(int depth, int32_t value) {
  ReleaseTemp(string_at(depth));
  set_slot_int(slot(depth), value);
}

// A new temporary holding `count` characters of the string from 0-based `start`.
FarPtr substring(FarPtr owner, uint16_t start, uint16_t count) {
  FarPtr result = NewTempString(count);
  copy_far(string_chars(result), far_add(string_chars(owner), start), count);
  return result;
}

FarPtr concatenation(FarPtr a, FarPtr b) {
  uint16_t la = string_length(a), lb = string_length(b);
  check_string_length(uint32_t(la) + lb);
  FarPtr result = NewTempString(uint16_t(la + lb));
  copy_far(string_chars(result), string_chars(a), la);
  copy_far(far_add(string_chars(result), la), string_chars(b), lb);
  return result;
}

// A new temporary of `count` copies of `pattern`.
FarPtr repeated(std::string_view pattern, int32_t count) {
  if (count <= 0 || pattern.empty()) return NewTempString(0);
  uint64_t length = uint64_t(count) * pattern.size();
  check_string_length(length > kMaxStringLength ? kMaxStringLength + 1 : uint32_t(length));
  FarPtr result = NewTempString(uint16_t(length));
  uint8_t* out = string_buffer(result);
  for (int32_t i = 0; i < count; i++) std::memcpy(out + i * pattern.size(), pattern.data(), pattern.size());
  return result;
}

// A new temporary: a copy of the string with every byte passed through map.
template <typename Map> FarPtr mapped(FarPtr owner, Map map) {
  uint16_t n = string_length(owner);
  FarPtr result = NewTempString(n);
  StringBytes source(owner);
  uint8_t* out = string_buffer(result);
  for (uint16_t i = 0; i < n; i++) out[i] = map(source.data()[i]);
  return result;
}

uint8_t to_upper(uint8_t c) { return c >= 'a' && c <= 'z' ? uint8_t(c - 32) : c; }
uint8_t to_lower(uint8_t c) { return c >= 'A' && c <= 'Z' ? uint8_t(c + 32) : c; }
// The letter pairs of code page 437 that the national forms also change.
constexpr uint8_t kNationalLower[] = {0x84, 0x94, 0x81};
constexpr uint8_t kNationalUpper[] = {0x8E, 0x99, 0x9A};
uint8_t to_upper_national(uint8_t c) {
  for (int i = 0; i < 3; i++)
    if (c == kNationalLower[i]) return kNationalUpper[i];
  return to_upper(c);
}
uint8_t to_lower_national(uint8_t c) {
  for (int i = 0; i < 3; i++)
    if (c == kNationalUpper[i]) return kNationalLower[i];
  return to_lower(c);
}

// Byte order over the common length, then the shorter string first.
int compare_strings(FarPtr a, FarPtr b) {
  StringBytes x(a), y(b);
  int c = std::memcmp(x.data(), y.data(), std::min(x.size(), y.size()));
  if (c != 0) return c;
  return int(x.size()) - int(y.size());
}

// Replaces A and B by the truth of the comparison of A with B.
template <typename Test> void compare_top(Test test) {
  int c = compare_strings(string_at(1), string_at(0));
  ReleaseTemp(string_at(0));
  drop_slots();
  replace_by_int(0, test(c) ? -1 : 0);
}

// 1-based position of the first `needle` at or after 0-based `from`, or 0.
int32_t find_forward(std::string_view hay, std::string_view needle, size_t from) {
  if (needle.empty() || from > hay.size()) return 0;
  size_t at = hay.find(needle, from);
  return at == std::string_view::npos ? 0 : int32_t(at + 1);
}
// 1-based position of the last `needle` that ends within the first `limit`
// characters, or 0.
int32_t find_backward(std::string_view hay, std::string_view needle, size_t limit) {
  if (needle.empty() || needle.size() > limit) return 0;
  size_t at = hay.substr(0, limit).rfind(needle);
  return at == std::string_view::npos ? 0 : int32_t(at + 1);
}

}  // namespace

// Operand: a length word, then the characters padded to a whole word.
void op_push_str_lit() {
  uint16_t length = fetch_word();
  check_string_length(length);
  FarPtr s = NewTempString(length);
  read_block(M.code_seg, M.ip, string_buffer(s), length);
  M.ip = uint16_t(M.ip + ((length + 1) & ~1));
  push_far(s);
}

// ---- Variables ----

void op_store_str_var() {
  AssignString(global_var(TABLE_F), string_at(0));
  drop_slots();
}
void op_store_str_var_local() {
  AssignString(local_var(), string_at(0));
  drop_slots();
}
void op_addr_str_var() { push_far(global_var(TABLE_F)); }
void op_addr_str_var_local() { push_far(local_var()); }

void op_swap_str_var() {
  FarPtr a = global_var(TABLE_F);
  swap_strings(a, global_var(TABLE_F));
}
void op_swap_str_var_local() {
  FarPtr a = global_or_local_var(TABLE_F);
  swap_strings(a, global_or_local_var(TABLE_F));
}
void op_swap_str_ref() {
  swap_strings(string_at(1), string_at(0));
  drop_slots(2);
}

// ---- Building strings ----

// An empty operand gives the other operand itself.
void op_concat() {
  FarPtr a = string_at(1), b = string_at(0);
  FarPtr result = string_length(b) == 0 ? a : string_length(a) == 0 ? b : concatenation(a, b);
  if (a != result) ReleaseTemp(a);
  if (b != result) ReleaseTemp(b);
  drop_slots();
  set_slot_far(slot(), result);
}

// A (count), B (string).
void op_repeat_str() {
  std::string pattern(StringBytes(string_at(0)).view());  // the result may move the operand
  FarPtr result = repeated(pattern, slot_int(slot(1)));
  ReleaseTemp(string_at(0));
  drop_slots();
  set_slot_far(slot(), result);
}

void op_chr() {
  uint8_t c = uint8_t(slot_int(slot()));
  set_slot_far(slot(), new_temp_string(std::string_view(reinterpret_cast<const char*>(&c), 1)));
}
void op_spaces() { set_slot_far(slot(), repeated(" ", slot_int(slot()))); }
// A (count), B (code).
void op_string_of() {
  char c = char(slot_int(slot()));
  drop_slots();
  set_slot_far(slot(), repeated(std::string_view(&c, 1), slot_int(slot())));
}

// ---- Measuring and taking apart ----

void op_len() { replace_by_int(0, string_length(string_at(0))); }
void op_asc() {
  FarPtr s = string_at(0);
  replace_by_int(0, string_length(s) ? peek8(string_chars(s)) : 0);
}

void op_first_char() {
  FarPtr s = string_at(0);
  replace_string(0, substring(s, 0, std::min<uint16_t>(string_length(s), 1)));
}
void op_last_char() {
  FarPtr s = string_at(0);
  uint16_t n = string_length(s);
  replace_string(0, n ? substring(s, uint16_t(n - 1), 1) : NewTempString(0));
}

// A (string), B (count as unsigned 16 bits).
void op_left() {
  FarPtr s = string_at(1);
  uint16_t n = std::min<uint16_t>(uint16_t(slot_int(slot())), string_length(s));
  FarPtr result = substring(s, 0, n);
  drop_slots();
  replace_string(0, result);
}
void op_right() {
  FarPtr s = string_at(1);
  uint16_t length = string_length(s);
  uint16_t n = std::min<uint16_t>(uint16_t(slot_int(slot())), length);
  FarPtr result = substring(s, uint16_t(length - n), n);
  drop_slots();
  replace_string(0, result);
}

// A (string), B (start; below 1 counts as 1), C (count as unsigned 16 bits).
void op_mid() {
  FarPtr s = string_at(2);
  uint16_t length = string_length(s);
  int start = std::max<int>(int16_t(slot_int(slot(1))), 1);
  uint16_t count = uint16_t(slot_int(slot()));
  uint16_t n = start > length ? 0 : std::min<uint16_t>(count, uint16_t(length - start + 1));
  FarPtr result = substring(s, n ? uint16_t(start - 1) : 0, n);
  drop_slots(2);
  replace_string(0, result);
}

// Leading and trailing blanks (character 32) go.
void op_trim() {
  FarPtr s = string_at(0);
  StringBytes bytes(s);
  std::string_view text = bytes.view();
  size_t first = text.find_first_not_of(' ');
  uint16_t start = first == std::string_view::npos ? 0 : uint16_t(first);
  uint16_t n = first == std::string_view::npos ? 0 : uint16_t(text.find_last_not_of(' ') - first + 1);
  replace_string(0, substring(s, start, n));
}

void op_reverse() {
  FarPtr s = string_at(0);
  uint16_t n = string_length(s);
  FarPtr result = NewTempString(n);
  StringBytes source(s);
  std::reverse_copy(source.data(), source.data() + n, string_buffer(result));
  replace_string(0, result);
}

void op_upper() { replace_string(0, mapped(string_at(0), to_upper)); }
void op_lower() { replace_string(0, mapped(string_at(0), to_lower)); }
void op_upper_national() { replace_string(0, mapped(string_at(0), to_upper_national)); }
void op_lower_national() { replace_string(0, mapped(string_at(0), to_lower_national)); }

// A (string), B (array reference): every character c becomes the low byte
// of element number c (counted from the first element) of an integer,
// word or byte array of one dimension and at least 256 elements.
void op_translate_str() {
  FarPtr d = array_ref_descriptor(slot());
  uint8_t type = array_ref_type(slot());
  drop_slots();
  int error = array_dimensions(d) != 1         ? kErrNotOneDimension
              : array_count_1d(d) < 256        ? kErrArrayTooSmall
              : type != kIntArray && type != kWordArray && type != kByteArray ? kErrArrayType
                                               : 0;
  if (error) {
    ReleaseTemp(string_at(0));
    raise(error);
  }
  uint8_t table[256];
  for (int c = 0; c < 256; c++) table[c] = peek8(element_address(d, ArrayType(type), uint32_t(c)));
  replace_string(0, mapped(string_at(0), [&](uint8_t c) { return table[c]; }));
}

// ---- Search and comparison ----

// A (haystack), B (needle), C (start: 0 counts as 1, negative finds nothing).
void op_instr() {
  int start = int16_t(slot_int(slot()));
  int32_t at = start < 0 ? 0
                         : find_forward(StringBytes(string_at(2)).view(), StringBytes(string_at(1)).view(),
                                        size_t(std::max(start, 1) - 1));
  drop_slots();
  ReleaseTemp(string_at(0));
  drop_slots();
  replace_by_int(0, at);
}

// The last B lying within the first C - 1 characters of A.
void op_instr_back() {
  int start = int16_t(slot_int(slot()));
  size_t limit = start <= 1 ? 0 : std::min<size_t>(size_t(start - 1), string_length(string_at(2)));
  int32_t at = find_backward(StringBytes(string_at(2)).view(), StringBytes(string_at(1)).view(), limit);
  drop_slots();
  ReleaseTemp(string_at(0));
  drop_slots();
  replace_by_int(0, at);
}

void op_eq_str() { compare_top([](int c) { return c == 0; }); }
void op_ne_str() { compare_top([](int c) { return c != 0; }); }
void op_gt_str() { compare_top([](int c) { return c > 0; }); }
void op_ge_str() { compare_top([](int c) { return c >= 0; }); }
void op_lt_str() { compare_top([](int c) { return c < 0; }); }
void op_le_str() { compare_top([](int c) { return c <= 0; }); }

// ---- Changing a string in place (its length never changes) ----

// A (the string to change), B (source): left- or right-justified, blank-padded, cut.
void op_lset() {
  std::string source = pop_string_copy();
  FarPtr target = pop_far();
  uint16_t n = string_length(target);
  source.resize(n, ' ');
  write_block(far_seg(string_chars(target)), far_off(string_chars(target)), source.data(), n);
  ReleaseTemp(target);
}
void op_rset() {
  std::string source = pop_string_copy();
  FarPtr target = pop_far();
  uint16_t n = string_length(target);
  if (source.size() < n) source.insert(0, n - source.size(), ' ');
  write_block(far_seg(string_chars(target)), far_off(string_chars(target)), source.data(), n);
  ReleaseTemp(target);
}

// A (the string to change), B (start; below 1 counts as 1), C (count as
// unsigned 16 bits), D (source).
void op_mid_assign() {
  std::string source = pop_string_copy();
  uint16_t count = uint16_t(pop_int());
  int start = std::max<int>(int16_t(pop_int()), 1);
  FarPtr target = pop_far();
  uint16_t length = string_length(target);
  if (start <= length) {
    size_t n = std::min({size_t(count), source.size(), size_t(length - start + 1)});
    FarPtr at = far_add(string_chars(target), uint32_t(start - 1));
    write_block(far_seg(at), far_off(at), source.data(), n);
  }
  ReleaseTemp(target);
}

// ---- Characters and memory ----

void op_str_chars_addr() {
  FarPtr s = string_at(0);
  FarPtr chars = string_chars(s);
  ReleaseTemp(s);
  set_slot_far(slot(), chars);
}
// The variable pair names a frame variable, or the table one for a frame offset of 0.
void op_str_chars_addr_local() { push_far(string_chars(global_or_local_var(TABLE_F))); }

// top (far address): the bytes up to the first zero byte.
void op_str_from_zstring() {
  FarPtr at = slot_far(slot());
  uint32_t n = 0;
  while (n <= kMaxStringLength && peek8(far_add(at, n)) != 0) n++;
  check_string_length(n);
  FarPtr result = NewTempString(uint16_t(n));
  copy_far(string_chars(result), at, n);
  set_slot_far(slot(), result);
}
// A (far address), B (count).
void op_str_from_memory() {
  int32_t count = std::max(slot_int(slot()), 0);
  check_string_length(uint32_t(count));
  FarPtr result = NewTempString(uint16_t(count));
  copy_far(string_chars(result), slot_far(slot(1)), uint32_t(count));
  drop_slots();
  set_slot_far(slot(), result);
}
// A (far address), B (string); 487 adds a zero byte.
void op_str_to_memory() {
  FarPtr s = string_at(0), to = slot_far(slot(1));
  copy_far(to, string_chars(s), string_length(s));
  ReleaseTemp(s);
  drop_slots(2);
}
void op_str_to_memory_z() {
  FarPtr s = string_at(0), to = slot_far(slot(1));
  uint16_t n = string_length(s);
  copy_far(to, string_chars(s), n);
  poke8(far_add(to, n), 0);
  ReleaseTemp(s);
  drop_slots(2);
}

// ---- The heap ----

void op_str_free() { push_int(int32_t(string_space_free())); }
void op_str_collect() {
  CollectGarbage(0);
  push_int(int32_t(string_space_free()));
}

}  // namespace qel
