// The file selector's 12-character template for the mask and name fields:
// eight name positions, a "." at position 8, three extension positions;
// and the editor that types into it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qel {

constexpr int kTemplateLength = 12, kTemplateDot = 8;

// A name or mask in the template: its name part cut or padded to 8, its
// extension to 3.
std::string to_template(std::string_view name);
// The template's text without blanks (the mask a search takes).
std::string without_blanks(const std::string& t);
// A chosen name: upper case, no blanks, no final ".".
std::string template_name(const std::string& t);

class TemplateEditor {
 public:
  enum class End { None, Enter, Tab, ShiftTab };

  TemplateEditor(std::string* text, bool wildcards);
  // A key (scan code high, character low); what ended the edit, if it did.
  End key(uint16_t key);
  int cursor() const { return cursor_; }

 private:
  void write(char c);
  void remove_at_cursor();
  void left();

  std::string* text_;
  bool wildcards_;
  int cursor_ = 0;
};

}  // namespace qel
