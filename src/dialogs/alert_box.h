// The alert box: a modal message box centred on the screen, with up to 16
// lines of text and a row of buttons chosen with the arrow keys, Enter, Esc
// or a hotkey letter.  It restores the screen under it when it closes.
#pragma once

#include <string>

namespace qel {

// Icons (drawn in graphics modes only).
constexpr int kAlertNoIcon = 0, kAlertExclamation = 1, kAlertQuestion = 2, kAlertStop = 3;

// Shows the box and returns the number (1-based) of the button chosen, 0
// for Esc.  In `text` "|" starts a new line and a backslash makes the next
// character literal; `buttons` are labels separated by "|", an underscore
// before a character making it the hotkey.  `default_button` is selected
// first (0: none).  A box too large for the screen is not shown: text modes
// return the default button.
int ShowAlert(int icon, const std::string& text, int default_button, const std::string& buttons);

// The run time's own questions and messages (the break question "Stop ?"
// with "OK|Cont"): white on blue, and text attribute 7 afterwards.
int ShowRuntimeAlert(int icon, const std::string& text, int default_button, const std::string& buttons);

// The break question "Stop ?" with "OK" (selected first) and "Cont"; true for "OK".
bool AskStopQuestion();

}  // namespace qel
