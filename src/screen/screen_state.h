// The screen state record: the current mode, the text window and cursor of
// text modes, the graphics state, graphics-mode text and its font, and the
// graphics driver of the current mode.
#pragma once

#include <array>
#include <cstdint>

#include "pc/memory.h"

namespace qel {

struct Rect {
  int16_t x1, y1, x2, y2;  // inclusive
};

// One run of glyphs for DrawGlyphs: `rowCount` pixel rows from the row
// GlyphAddress named, each of `count` glyph row bytes (leftmost pixel in
// bit 7, already styled), and per cell a mask of the pixels inside the
// clip rectangle.  Glyph bits take the foreground colour, the others the
// background colour.
struct GlyphRun {
  const uint8_t* rows;
  const uint8_t* masks;
  int count, rowCount;
};

// The fifteen operations of a graphics driver, in table order, and a
// sixteenth for fills that read many pixels.
struct DriverOps {
  void (*InitMode)();
  void (*PutPixel)(int x, int y);
  int (*GetPixel)(int x, int y);
  void (*DrawLine)(int x1, int y1, int x2, int y2);
  void (*DrawSpan)(int x1, int x2, int y, uint8_t pattern);
  void (*DrawGlyphs)(const GlyphRun& run);
  void (*ScrollUp)(int x, int y, int w, int h);
  void (*GlyphAddress)(int x, int y);
  void (*PutImage)(FarPtr image, uint16_t length, int x, int y, int combination);
  void (*GetImage)(int x1, int y1, int x2, int y2, FarPtr target);
  uint32_t (*ImageSize)(int x1, int y1, int x2, int y2);
  void (*SaveUnder)(int x1, int y1, int x2, int y2);
  void (*RestoreUnder)();
  void (*BeginDraw)();
  void (*EndDraw)();
  // The colours of pixels x1 to x2 of row y (inside the screen), as
  // GetPixel gives them, into colors[0 .. x2 - x1].
  void (*GetPixelRow)(int x1, int x2, int y, uint8_t* colors);
};

// Adapter types.
constexpr uint8_t kAdapterMda = 0, kAdapterHercules = 1, kAdapterCga = 2, kAdapterEgaVga = 3;
constexpr uint8_t kModeHerculesGraphics = 0xFF;
// textStyle bits.
constexpr uint16_t kStyleBold = 0x01, kStyleLight = 0x04;
// writeMode values.
constexpr uint16_t kWriteReplace = 1, kWriteOr = 2, kWriteXor = 3, kWriteAnd = 4;

// The screen state comes in parts, so that an owner of the screen (a
// window, a menu, a dialog) can save its part as one value and put it back:
//
//   TextWindow saved = screen.text_window();  ...  screen.text_window() = saved;
//
// The fields keep their names on `screen` itself (screen.curCol).

// The mode and its geometry: what a mode change sets.
struct ScreenMode {
  uint8_t adapter = kAdapterMda;  // 0 MDA, 1 Hercules, 2 CGA, 3 EGA/VGA
  uint8_t mode = 3;               // BIOS mode number; FFh Hercules graphics
  uint16_t textMode = 0xFFFF;     // nonzero in a text mode
  uint16_t textSegment = 0xB800;
  uint16_t monitorSegment = 0xB800;  // the text segment DetectAdapter found: B000h for a monochrome monitor
  uint16_t columns = 80, rows = 25;
  uint16_t stride = 160;          // bytes per screen row
  uint16_t videoSegment = 0xA000;
  uint16_t bytesPerRow = 80;
  uint16_t planes = 4;
  uint16_t screenHeight = 480;
  uint16_t colorCount = 16;
  Rect screenRect{0, 0, 639, 479};
  Rect screenRect8{0, 0, 639 * 8, 479 * 8};
};

// Text modes: the text window, its cursor, and how characters go into it.
struct TextWindow {
  uint16_t winLeft = 0, winTop = 0, winRight = 80, winBottom = 25;  // right/bottom one past the edge
  uint16_t winWidth = 80, winHeight = 25;
  uint16_t winSkip = 0;        // stride - 2 * winWidth
  uint16_t winOrigin = 0;      // byte offset of the window's top-left cell
  uint16_t curCol = 0, curRow = 0;
  uint16_t curOffset = 0;      // curRow * stride + 2 * curCol
  uint8_t attribute = 7;
  uint8_t noScroll = 0, noWrap = 0;
};

// lineJoin values (3 acts as round) and lineCap values (any other nonzero
// value acts as square).
constexpr uint16_t kJoinBevel = 0, kJoinMiter = 1, kJoinRound = 2;
constexpr uint16_t kCapNone = 0, kCapSquare = 1, kCapRound = 2;

// What drawing uses: origin and clip rectangle, colours and pens.
struct GraphicsState {
  Rect clipRect{0, 0, 639, 479}, clipRect8{0, 0, 639 * 8, 479 * 8};
  int16_t originX = 0, originY = 0;
  uint16_t colors = 0x000F;     // low byte foreground, high byte background
  uint16_t writeMode = kWriteReplace;
  uint16_t lineStyle = 0xFFFF;  // most significant bit first; FFFFh solid
  uint8_t fillPattern[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  uint16_t textStyle = 0;
  uint16_t lineWidth = 1;       // 0 and 1: thin lines
  uint16_t lineJoin = kJoinBevel, lineCap = kCapNone;
  uint16_t borderOn = 0;        // filled figures get an outline in borderColors
  uint16_t borderColors = 0;
  bool omitLastPixel = false;   // DrawLine leaves out the end pixel (one segment of a polyline)

  uint8_t foreground() const { return uint8_t(colors); }
  uint8_t background() const { return uint8_t(colors >> 8); }
};

// Graphics-mode text: the current window's text area (its work area; the
// whole screen while no window manager has made it smaller) and its text
// cursor, textX in pixels from the area's left edge, textY the pixel row
// of the glyphs' bottom line.
struct TextArea {
  int16_t textAreaX = 0, textAreaY = 0;
  int16_t textAreaW = 640, textAreaH = 480;
  int16_t textX = 0, textY = 7;
};

// The font of graphics-mode text, and those it is chosen from.
struct FontState {
  FarPtr fontPointer = 0;
  uint16_t fontHeight = 8;
  FarPtr fontTable[3] = {};     // 8 x 8 (built at start-up), 8 x 14, 8 x 16; 0 if absent
  FarPtr userFont = 0;
  uint16_t userFontHeight = 0;  // 0: no user font
  uint16_t userFontBlock = 0;   // the DOS block LoadFont took for it (0: the program's own memory)
  uint16_t requestedFontHeight = 0;  // 0: chosen by the screen height
};

// The dialog colour table as a run starts it (low byte, high byte of each
// entry): 3 window frames, 4 raised frames (light, dark), 8 the alert box
// (text, box).
constexpr std::array<uint16_t, 9> kDialogColorDefaults = {0x0700, 0x0700, 0x3807, 0x0738, 0x003F, 0, 0, 0, 0x0700};
constexpr int kDialogRaisedFrame = 4, kDialogAlert = 8;

struct ScreenState : ScreenMode, TextWindow, GraphicsState, TextArea, FontState {
  // Shared by every owner of the screen.
  uint16_t scrollCount = 0;     // lines scrolled in text and graphics modes (the line editor follows it)
  uint8_t controlLimit = 32;    // codes below it are control characters: 32 on channel -1, 0 on -2
  uint8_t frameChars[6] = {};   // of the last frame: top-left, top-right, bottom-left, bottom-right, vertical, horizontal
  uint8_t frameClear = 0;       // the frame being drawn blanks its interior
  uint16_t monoCol = 0, monoRow = 0;  // the monochrome display's cursor (channel -11)
  int16_t lastPointX = 0, lastPointY = 0;  // end of the last Plot or Line, before the origin
  uint8_t savedFillPattern[8] = {};        // the one-level slot of SaveFillPattern
  int16_t probeDirection = 1;              // the flood fill's vertical probe, +1 or -1, for the run
  // The dialog colour table: low and high byte of each entry; 0 to 7 are
  // reloaded at every change to a graphics mode, 8 (the alert box) is kept.
  std::array<uint16_t, 9> dialogColors = kDialogColorDefaults;
  DriverOps driver{};

  ScreenMode& screen_mode() { return *this; }
  TextWindow& text_window() { return *this; }
  GraphicsState& graphics_state() { return *this; }
  TextArea& text_area() { return *this; }
  FontState& font_state() { return *this; }
};

extern ScreenState screen;

}  // namespace qel
