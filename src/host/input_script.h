// Scripted input (QEL_INPUT=FILE), for tests and demonstrations: keys,
// typed text, mouse moves and clicks, held modifier keys and pauses, one
// step a line.  The format:
//
//   # a comment; blank lines are skipped
//   type TEXT          the characters of TEXT (UTF-8, as code page 437), a key each
//   line TEXT          TEXT and then Enter
//   key NAME...        keys by name: Enter, Esc, Tab, Backspace, Space, Up,
//                      Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del,
//                      F1-F12, PadEnter, a character, or 0xSSCC; each may
//                      carry Shift+, Ctrl+ and Alt+ (Ctrl+C, Alt+F4)
//   wait N             N ticks pass (18.2 a second) before the next step
//   mouse X Y          the pointer moves to pixel X, Y of the picture the
//                      card shows (in text modes, of the character boxes:
//                      9 x 16 dots a cell in the VGA's 80-column modes)
//   press BUTTON       left, right or middle goes down
//   release BUTTON     and up
//   click BUTTON       down and up
//   hold MODS          Shift+Ctrl+Alt (any of them) stay held; "hold none" lets go
//   break              Ctrl-Break
//   close              the window is closed: the run ends as a confirmed break does
//
// A key is handed over when the program asks for one; the step after it
// is taken once the program has taken the key.  A button going down or up
// stays so until the program has read the buttons from the mouse driver,
// a second at most, so that a click is never missed.  The other steps act
// at once when the script reaches them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qel {

struct ScriptStep {
  enum Kind : uint8_t { Key, Wait, Mouse, Press, Release, Hold, Break, Close, Snapshot } kind;
  uint16_t key = 0;
  int x = 0, y = 0;   // Mouse
  int button = 0;     // Press, Release: 0 left, 1 right, 2 middle
  uint8_t mods = 0;   // Hold: KeyMods bits
  uint32_t ticks = 0; // Wait
};

// The steps of a script; false with a message naming the line on an error.
bool parse_input_script(const std::string& text, std::vector<ScriptStep>* steps, std::string* error);

}  // namespace qel
