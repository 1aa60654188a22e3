// The alert box in graphics modes: a filled box with a raised frame, an
// icon, the text lines and a row of raised buttons, drawn with the
// driver over a saved area of the screen.
#include <algorithm>
#include <vector>

#include "dialogs/alert_icons.h"
#include "dialogs/alert_parts.h"
#include "dialogs/dialog_drawing.h"
#include "dialogs/saved_screen.h"
#include "screen/draw_scope.h"
#include "screen/glyph_renderer.h"
#include "screen/mouse.h"
#include "screen/screen_state.h"

namespace qel {

namespace {

// Corners in pixels, the far ones included.
struct Box {
  int x1, y1, x2, y2;
};

}  // namespace

// Works out the layout from the font height, draws the box once, then leaves the waiting to
// AnswerAlert, which redraws only selection frames through mark. For "Stop ?" with "OK|Cont", an
// icon and a 16-row font on 640 x 480, tw is 88 and bw 104, so the box is 120 x 80 at (259, 199).
int GraphicsModeAlert(const Alert& a, int icon, int default_button) {
  // Brings any number into 0 to 3, so 5 shows icon 1.
  icon &= 3;
  const int last_x = screen.screenRect.x2, last_y = screen.screenRect.y2, f = screen.fontHeight;
  const int count = int(a.buttons.size()), button_width = a.label_width * 8;
  const int lines = int(a.lines.size()), indent = icon ? 40 : 0;
  int tw = int(a.longest) * 8 + indent;
  int bw = count * button_width + (a.has_buttons() ? (count - 1) * 8 : 0);
  // When the text is wider than the buttons, the row starts m pixels further in; count > 0 guards
  // the division.
  int m = tw > bw && count > 0 ? (tw - bw) / count / 2 + (icon ? 16 : 0) : 0;
  int bx = std::max(tw, bw) + 16;
  // Refuses before anything is saved or drawn, with the same result as Esc.
  if (bx >= last_x - 8 || lines > 16 || a.buttons.size() > kMaxAlertButtons) return 0;
  int by = (lines + 2) * f + (a.label_characters() > 0 ? 2 * f : 0);
  int x0 = (last_x - bx) >> 1, y0 = (last_y - by) >> 1;

  NeutralDrawingState neutral;
  const uint8_t text = uint8_t(screen.dialogColors[kDialogAlert]), paper = uint8_t(screen.dialogColors[kDialogAlert] >> 8);
  // Declared after neutral and so destroyed before it: the drawing state is still neutral when
  // saved goes.
  SavedUnder saved(x0, y0, x0 + bx, y0 + by);
  std::vector<Box> buttons;  // each button's frame
  {
    // This scope closes before input is awaited; mark opens its own.
    DrawScope scope;
    FillBox(x0, y0, x0 + bx - 1, y0 + by - 1, paper);
    DrawRaisedFrame(x0, y0, x0 + bx - 1, y0 + by - 1);
    if (icon) {
      int rows = AlertIconRows(f);
      screen.colors = uint16_t(paper << 8 | text);
      DrawGlyphImages(x0 + 4, y0 + 2 * f + 2, AlertIconGlyphs(icon, rows), rows, 4);
    }
    for (int i = 0; i < lines; i++)
      DrawText(x0 + 8 + indent, y0 + f + f / 2 + i * f, a.lines[size_t(i)].substr(0, a.longest), text, paper);
    if (a.has_buttons()) {
      int x = x0 + 8 + m, y = y0 + f + f / 2 + lines * f;
      for (const AlertButton& b : a.buttons) {
        Box frame{x, y, x + button_width - 1, y + f + f / 2};
        buttons.push_back(frame);
        DrawRaisedFrame(frame.x1, frame.y1, frame.x2, frame.y2);
        // Centres the label: "OK" takes 16 of 48 pixels and starts 16 in.
        int lx = x + (button_width - int(b.label.size()) * 8) / 2;
        DrawText(lx, y + f + 2, b.label, text, paper);
        if (b.hotkey_index >= 0) {
          int gx = lx + 8 * b.hotkey_index;
          screen.colors = uint16_t(paper << 8 | text);
          // The hotkey's line crosses its cell one row above the glyph's bottom row.
          screen.driver.DrawLine(gx, y + f + 1, gx + 8, y + f + 1);
        }
        x += button_width + 8;
      }
    }
  }
  // The selection: a raised frame two pixels outside the button's own.
  auto mark = [&](int button, bool on) {
    const Box& b = buttons[size_t(button - 1)];
    DrawScope scope;
    // Deselecting paints the same outline in the paper colour. Buttons are 8 pixels apart, so a
    // frame 2 pixels outside one never touches its neighbour.
    if (on) DrawRaisedFrame(b.x1 - 2, b.y1 - 2, b.x2 + 2, b.y2 + 2);
    else DrawPlainFrame(b.x1 - 2, b.y1 - 2, b.x2 + 2, b.y2 + 2, paper);
  };
  // The button the pointer lies strictly inside of.
  auto button_at_pointer = [&]() {
    int px = mouse_state.mouseX, py = mouse_state.mouseY;
    for (size_t i = 0; i < buttons.size(); i++)
      if (buttons[i].x1 < px && px <= buttons[i].x2 && buttons[i].y1 < py && py < buttons[i].y2) return int(i) + 1;
    return 0;
  };
  // A default out of range selects nothing, and Enter then returns 0 until an arrow key picks a
  // button.
  int selected = a.has_buttons() && default_button >= 1 && default_button <= count ? default_button : 0;
  return AnswerAlert(a, selected, mark, button_at_pointer, true);
}

}  // namespace qel
