/*
 * Draws window frames with their titles, info lines and sliders, and the desktop behind them,
 * limited to what is visible. The public drawing functions work out an area and hand a drawing
 * step to in_visible_parts(), which runs it under a clip rectangle for each visible piece.
 * FramePainter draws from the window's record, in relief for the active window and flat for the
 * others. uncover() combines these when an area comes free: frames, then desktop, then a queued
 * redraw.
 */
#include "dialogs/window_frames.h"

#include <string>

#include "dialogs/dialog_colors.h"
#include "dialogs/box_drawing.h"
#include "dialogs/event_buffer.h"
#include "dialogs/window_texts.h"
#include "dialogs/windows.h"
#include "screen/graphics_state.h"
#include "screen/screen_state.h"

namespace qel {

namespace {

constexpr uint8_t kGlyphClose = 0x0F, kGlyphGadgetA = 0x19, kGlyphGadgetB = 0x18, kGlyphUp = 0x1E,
                  kGlyphDown = 0x1F, kGlyphLeft = 0x11, kGlyphRight = 0x10, kGlyphSizeBox = 0x04,
                  kGlyphBlank = 0x20;

struct FramePainter {
  const WindowRecord& w;
  bool active;
  uint8_t fg = dialog_low(kColorsFrame), bg = dialog_high(kColorsFrame);

  // Both masks must hold the bit; a part set in `flags` alone is not drawn.
  bool has(uint16_t part) const { return (w.flags & part) && (w.shown & part); }
  uint16_t colors() const { return colors_of(fg, bg); }

  // A square part: raised with its glyph, or flat.
  void gadget(const Box& b, uint8_t glyph, bool pressed = false) const {
    fill_box(b, kPatternSolid, colors_of(bg, bg));
    if (!active) outline_box(b, fg);
    else if (pressed) sunken_frame(b);
    else raised_frame(b);
    draw_centred_glyph(b, glyph, colors());
  }

  void band_background() const {
    const Box& o = w.outer;
    const Box& k = w.work;
    // The three strips lie above, below and right of the work area. They stay one pixel inside
    // `outer`, whose edge belongs to border().
    fill_box(box_of_corners(o.x + 1, o.y + 1, o.right() - 1, k.y), kPatternSolid, colors_of(bg, bg));
    fill_box(box_of_corners(o.x + 1, k.bottom(), o.right() - 1, o.bottom() - 1), kPatternSolid, colors_of(bg, bg));
    fill_box(box_of_corners(k.right(), k.y, o.right() - 1, k.bottom()), kPatternSolid, colors_of(bg, bg));
  }

  void border() const {
    if (active) raised_frame(w.outer);
    else outline_box(w.outer, fg);
  }

  void title(const FrameParts& p) const {
    if (!has(kPartTitle)) return;
    if (active) {
      fill_box(p.title, kPatternTitle, colors());
      raised_frame(p.title);
    } else {
      horizontal_line(p.title.x, p.title.right() - 1, p.title.bottom() - 1, fg);
    }
    std::string text = window_text(w.title);
    // A 100-pixel window has room for 100 / 8 - 2 = 10 characters. Below 16 pixels the count is
    // negative, and max() keeps it from turning into a huge size_t.
    size_t most = size_t(std::max(0, w.outer.w / 8 - 2));
    if (text.size() > most) text.resize(most);
    if (!text.empty())
      draw_text(p.title.x + (p.title.w - 8 * int(text.size())) / 2, text_bottom_in(p.title), text, colors());
    // Drawn after the text, so the gadgets cover it where they meet.
    if (has(kPartClose)) gadget(p.close, kGlyphClose);
    if (has(kPartGadgetA)) gadget(p.gadget_a, kGlyphGadgetA);
    if (has(kPartGadgetB)) gadget(p.gadget_b, kGlyphGadgetB);
  }

  void info(const FrameParts& p) const {
    if (!has(kPartInfo)) return;
    horizontal_line(p.info.x, p.info.right() - 1, p.info.bottom() - 1, fg);
    std::string text = window_text(w.info);
    size_t most = size_t(std::max(0, (p.info.w - 4) / 8));
    if (text.size() > most) text.resize(most);
    draw_text(p.info.x + 2, text_bottom_in(p.info), text, colors());
  }

  // `first` and `second` are the arrow boxes, or the whole slider strip where an arrow box is
  // empty; the fill spans from one to the other either way.
  void slider(const Slider& s, bool vertical, const Box& first, const Box& second) const {
    uint16_t part = vertical ? kPartVSlider : kPartHSlider;
    uint16_t arrows = vertical ? kPartVArrows : kPartHArrows;
    if (!has(part)) return;
    fill_box(vertical ? box_of_corners(first.x, first.y, first.right(), second.bottom())
                      : box_of_corners(first.x, first.y, second.right(), first.bottom()),
             kPatternSolid, colors_of(bg, bg));
    if (!s.track.empty()) {
      if (active) raised_frame(s.track);
      else outline_box(s.track, fg);
      if (active) sunken_frame(s.thumb);
      else outline_box(s.thumb, fg);
    }
    if (has(arrows)) {
      gadget(first, vertical ? kGlyphUp : kGlyphLeft);
      gadget(second, vertical ? kGlyphDown : kGlyphRight);
    }
  }

  void paint() const {
    FrameParts p = frame_parts(w);
    // The background goes first because it would cover the other parts, and the border last so
    // that nothing is left over the outer edge.
    band_background();
    title(p);
    info(p);
    slider(w.v, true, p.up.empty() ? p.v_column : p.up, p.down.empty() ? p.v_column : p.down);
    slider(w.h, false, p.left.empty() ? p.h_row : p.left, p.right.empty() ? p.h_row : p.right);
    if (has(kPartSizeBox)) gadget(p.size_box, active ? kGlyphSizeBox : kGlyphBlank);
    border();
  }
};

// Runs `paint` once for every piece of `area` where window n shows, with
// the piece as clip rectangle.
template <class Paint>
void in_visible_parts(int n, const Box& area, Paint paint) {
  // The whole of paint() runs again for each piece under another clip, so it must draw the same
  // picture each time.
  BoxList parts = visible_parts(n, area);
  parts.limit_to(screen_box());
  Rect clip = screen.clipRect, clip8 = screen.clipRect8;
  for (const Box& piece : parts) {
    Rect c = corners(piece);
    SetClip(c.x1, c.y1, c.x2, c.y2);
    paint();
  }
  screen.clipRect = clip;
  screen.clipRect8 = clip8;
}

}  // namespace

Box screen_box() {
  const Rect& s = screen.screenRect;
  // screenRect holds inclusive corners: 0 to 639 makes a box 640 wide.
  return box_of_corners(s.x1, s.y1, s.x2 + 1, s.y2 + 1);
}

void draw_frame(int n, bool active, const Box& area) {
  // Window 0 is the desktop, which gets no frame.
  if (n == 0 || !windows.open[n]) return;
  const WindowRecord& w = window_record(n);
  in_visible_parts(n, intersection(area, w.outer), [&] { FramePainter{w, active}.paint(); });
}

void draw_frame(int n, bool active) { draw_frame(n, active, windows.record[n].outer); }

void draw_close_box(int n, bool pressed) {
  const WindowRecord& w = window_record(n);
  FrameParts p = frame_parts(w);
  // Painted as active because gadget() ignores `pressed` for an inactive window.
  in_visible_parts(n, p.close, [&] { FramePainter{w, true}.gadget(p.close, kGlyphClose, pressed); });
}

void draw_slider(int n, bool vertical) {
  const WindowRecord& w = window_record(n);
  FrameParts p = frame_parts(w);
  Box area = vertical ? p.v_column : p.h_row;
  bool active = n == windows.current;
  in_visible_parts(n, area, [&] {
    FramePainter f{w, active};
    if (vertical) f.slider(w.v, true, p.up.empty() ? p.v_column : p.up, p.down.empty() ? p.v_column : p.down);
    else f.slider(w.h, false, p.left.empty() ? p.h_row : p.left, p.right.empty() ? p.h_row : p.right);
  });
}

void fill_desktop(const Box& area) {
  const Box& work = windows.record[0].work;
  uint16_t colors = colors_of(dialog_low(kColorsDesktop), dialog_high(kColorsDesktop));
  int pattern = dialog_low(kColorsDesktopFill);
  // The fill is given the whole work area; the clip cuts it down to the visible pieces of `area`.
  in_visible_parts(0, intersection(area, work), [&] { fill_box(work, pattern, colors); });
}

void clear_work_area(int n, uint8_t background) {
  // The desktop gets its own colours and pattern, and `background` is not used.
  if (n == 0) return fill_desktop(windows.record[0].work);
  const Box& work = windows.record[n].work;
  in_visible_parts(n, work, [&] { fill_box(work, kPatternEmpty, colors_of(background, background)); });
}

void uncover(const Box& area) {
  // The order of the windows does not matter here, as draw_frame() paints a window just where it
  // shows.
  for (int n : windows.z_order)
    if (n && overlap(windows.record[n].outer, area)) draw_frame(n, n == windows.current, area);
  fill_desktop(area);
  queue_redraw(area);
}

}  // namespace qel
