/*
 * Keeps a file name or mask as fixed text of 12 positions and edits it in place. to_template()
 * builds the text, TemplateEditor changes it through the caller's string, and without_blanks() or
 * template_name() turns it back into an ordinary name. The editor relies on the length staying 12
 * and the "." staying at position 8, where its cursor never rests.
 */
#include "dialogs/name_template.h"

#include <algorithm>
#include <cctype>

namespace qel {

namespace {
constexpr uint8_t kScanEsc = 0x01, kScanBackspace = 0x0E, kScanTab = 0x0F, kScanEnter = 0x1C, kScanLeft = 0x4B,
                  kScanRight = 0x4D, kScanDel = 0x53;
constexpr int kExtension = kTemplateDot + 1, kLast = kTemplateLength - 1;
}  // namespace

// Splits at the first ".", so "report2024.text" becomes "report20.tex". Each replacement is as
// long as what it replaces, which keeps the length at 12.
std::string to_template(std::string_view name) {
  size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot), ext = dot == std::string_view::npos ? "" : name.substr(dot + 1);
  std::string t(kTemplateLength, ' ');
  t.replace(0, std::min<size_t>(base.size(), 8), base.substr(0, 8));
  t[kTemplateDot] = '.';
  t.replace(kExtension, std::min<size_t>(ext.size(), 3), ext.substr(0, 3));
  return t;
}

std::string without_blanks(const std::string& t) {
  std::string s;
  for (char c : t)
    if (c != ' ') s += c;
  return s;
}

std::string template_name(const std::string& t) {
  std::string s = without_blanks(t);
  for (char& c : s) c = char(std::toupper(uint8_t(c)));
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

// The cursor starts at the first blank (past the ".").
TemplateEditor::TemplateEditor(std::string* text, bool wildcards) : text_(text), wildcards_(wildcards) {
  cursor_ = kLast;
  for (int i = 0; i < kTemplateLength; i++) {
    if (i != kTemplateDot && (*text_)[size_t(i)] == ' ') {
      cursor_ = i;
      break;
    }
  }
}

void TemplateEditor::write(char c) {
  (*text_)[size_t(cursor_)] = c;
  if (cursor_ == kTemplateDot - 1) cursor_ = kExtension;
  else if (cursor_ < kLast) cursor_++;
}

// Closes the gap within the cursor's part, a blank coming in at its end.
void TemplateEditor::remove_at_cursor() {
  // Erasing in the name part pulls the dot to position 7; the blank inserted there pushes it back
  // to 8.
  int end = cursor_ < kTemplateDot ? kTemplateDot : kTemplateLength;
  text_->erase(size_t(cursor_), 1);
  text_->insert(size_t(end - 1), 1, ' ');
}

void TemplateEditor::left() {
  if (cursor_ == kExtension) cursor_ = kTemplateDot - 1;
  else if (cursor_ > 0) cursor_--;
}

TemplateEditor::End TemplateEditor::key(uint16_t key) {
  uint8_t scan = uint8_t(key >> 8), ch = uint8_t(key);
  if (scan == kScanEnter || ch == '\r') return End::Enter;
  if (scan == kScanTab) return ch ? End::Tab : End::ShiftTab;
  switch (scan) {
    case kScanEsc:
      *text_ = to_template("");
      cursor_ = 0;
      return End::None;
    case kScanLeft: left(); return End::None;
    case kScanRight:
      cursor_ = cursor_ == kTemplateDot - 1 ? kExtension : std::min(cursor_ + 1, kLast);
      return End::None;
    case kScanDel: remove_at_cursor(); return End::None;
    case kScanBackspace:
      // At 0 left() could not move, and the removal would take the character under the cursor.
      if (cursor_ == 0) return End::None;
      left();
      remove_at_cursor();
      return End::None;
    default: break;
  }
  if (ch < ' ' || ch == '\\') return End::None;
  if (!wildcards_ && (ch == '*' || ch == '?')) return End::None;
  // In the name part a "." jumps to the extension and leaves the characters it passes. After eight
  // typed letters write() has already moved there, so the dot of "AUTOEXEC.BAT" is ignored.
  if (ch == '.') {
    if (cursor_ < kTemplateDot) cursor_ = kExtension;
    return End::None;
  }
  write(char(ch));
  return End::None;
}

}  // namespace qel
