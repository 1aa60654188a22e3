// QEL_DISPLAY=window: the emulated screen in an SDL2 window, drawn from
// video memory at the adapter's refresh rate, with the blinking hardware
// cursor and blinking characters; kept at 4:3 in a resizable window
// (QEL_SCALE=smooth or integer), full screen on Alt+Enter.  Host keys
// become BIOS key codes, the host's Shift/Ctrl/Alt the BIOS flag byte, the
// host mouse the mouse hardware state.  Print Screen writes a screenshot
// next to the program, Shift+Insert types the clipboard's text, closing
// the window ends the run as a confirmed break.  The PC speaker plays
// through SDL audio, opened when the program first sounds.  When the run
// ends the window stays with the last screen until a key is pressed, if
// someone is at the terminal (standard input is one).
#include "host/display.h"

#if QEL_HAVE_SDL2

#include "host/sdl_library.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pc/cp437.h"
#include "host/host_input.h"
#include "host/key_codes.h"
#include "host/screen_files.h"
#include "host/settings.h"
#include "host/speaker_audio.h"
#include "pc/mouse_hardware.h"
#include "pc/speaker.h"
#include "pc/video_card.h"
#include "pc/video_output.h"
#include "startup/start_up.h"

namespace qel {

namespace {

const SdlLibrary* sdl;  // opened by make_window_display
bool audio_open;        // the speaker's audio, opened when the program first sounds

// SDL's scan codes (USB usage numbers) as the PC keyboard's.
uint8_t pc_scan(SDL_Scancode s) {
  static constexpr uint8_t kLetters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                           0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                           0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) return kLetters[s - SDL_SCANCODE_A];
  if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_0) return uint8_t(0x02 + (s - SDL_SCANCODE_1));
  if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F10) return uint8_t(kScanF1 + (s - SDL_SCANCODE_F1));
  static constexpr uint8_t kPad[10] = {0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49, 0x52};
  if (s >= SDL_SCANCODE_KP_1 && s <= SDL_SCANCODE_KP_0) return kPad[s - SDL_SCANCODE_KP_1];
  switch (s) {
    case SDL_SCANCODE_RETURN: return kScanEnter;
    case SDL_SCANCODE_ESCAPE: return kScanEsc;
    case SDL_SCANCODE_BACKSPACE: return kScanBackspace;
    case SDL_SCANCODE_TAB: return kScanTab;
    case SDL_SCANCODE_SPACE: return kScanSpace;
    case SDL_SCANCODE_MINUS: return 0x0C;
    case SDL_SCANCODE_EQUALS: return 0x0D;
    case SDL_SCANCODE_LEFTBRACKET: return 0x1A;
    case SDL_SCANCODE_RIGHTBRACKET: return 0x1B;
    case SDL_SCANCODE_BACKSLASH:
    case SDL_SCANCODE_NONUSHASH: return 0x2B;
    case SDL_SCANCODE_SEMICOLON: return 0x27;
    case SDL_SCANCODE_APOSTROPHE: return 0x28;
    case SDL_SCANCODE_GRAVE: return 0x29;
    case SDL_SCANCODE_COMMA: return 0x33;
    case SDL_SCANCODE_PERIOD: return 0x34;
    case SDL_SCANCODE_SLASH: return 0x35;
    case SDL_SCANCODE_NONUSBACKSLASH: return 0x56;
    case SDL_SCANCODE_F11: return kScanF11;
    case SDL_SCANCODE_F12: return kScanF12;
    case SDL_SCANCODE_INSERT: return kScanIns;
    case SDL_SCANCODE_HOME: return kScanHome;
    case SDL_SCANCODE_PAGEUP: return kScanPgUp;
    case SDL_SCANCODE_DELETE: return kScanDel;
    case SDL_SCANCODE_END: return kScanEnd;
    case SDL_SCANCODE_PAGEDOWN: return kScanPgDn;
    case SDL_SCANCODE_RIGHT: return kScanRight;
    case SDL_SCANCODE_LEFT: return kScanLeft;
    case SDL_SCANCODE_DOWN: return kScanDown;
    case SDL_SCANCODE_UP: return kScanUp;
    case SDL_SCANCODE_KP_ENTER: return kScanPadEnter;
    case SDL_SCANCODE_KP_PERIOD: return kScanDel;
    case SDL_SCANCODE_KP_DIVIDE: return 0x35;
    case SDL_SCANCODE_KP_MULTIPLY: return 0x37;
    case SDL_SCANCODE_KP_MINUS: return 0x4A;
    case SDL_SCANCODE_KP_PLUS: return 0x4E;
    default: return 0;
  }
}

bool is_keypad_digit(SDL_Scancode s) {
  return (s >= SDL_SCANCODE_KP_1 && s <= SDL_SCANCODE_KP_0) || s == SDL_SCANCODE_KP_PERIOD;
}

// Keys whose character comes with the text event (layout, dead keys and
// AltGr are the host's business).
bool types_text(SDL_Scancode s, uint16_t sdl_mods) {
  if (is_keypad_digit(s)) return sdl_mods & KMOD_NUM;
  if (s == SDL_SCANCODE_KP_DIVIDE || s == SDL_SCANCODE_KP_MULTIPLY || s == SDL_SCANCODE_KP_MINUS ||
      s == SDL_SCANCODE_KP_PLUS)
    return true;
  uint8_t scan = pc_scan(s);
  return scan && scan != kScanEnter && scan != kScanEsc && scan != kScanBackspace && scan != kScanTab &&
         (scan < kScanF1 || scan == 0x56);
}

uint8_t key_mods(uint16_t m) {
  uint8_t mods = 0;
  if (m & KMOD_LSHIFT) mods |= kModShift | kModLeftShift;
  if (m & KMOD_RSHIFT) mods |= kModShift | kModRightShift;
  if (m & KMOD_CTRL) mods |= kModCtrl;
  if (m & KMOD_ALT) mods |= kModAlt;
  return mods;
}

int refresh_hz(const VideoCard& card) {
  if (card.format.mono || card.adapter == VideoAdapter::Mda || card.adapter == VideoAdapter::Hercules) return 50;
  if (card.adapter == VideoAdapter::Vga) return card.format.height == 480 ? 60 : 70;
  return 60;
}

// The image's place in a window of w x h: as large as fits at 4:3, or
// (integer) by whole factors across and down as near 4:3 as they come.
SDL_Rect place_image(int w, int h, int fw, int fh, bool integer) {
  SDL_Rect r{0, 0, w, h};
  if (!integer) {
    if (w * 3 > h * 4) r.w = h * 4 / 3;
    else r.h = w * 3 / 4;
  } else {
    int best_sx = 1, best_sy = 1;
    double best_error = 1e9;
    long best_area = 0;
    for (int sy = 1; sy <= 16 && fh * sy <= h; sy++) {
      for (int sx = 1; sx <= 16 && fw * sx <= w; sx++) {
        double aspect = double(fw * sx) / (fh * sy);
        double error = aspect > 4.0 / 3 ? aspect * 3 / 4 - 1 : 4.0 / 3 / aspect - 1;
        long area = long(fw * sx) * (fh * sy);
        bool near = error <= 0.125, best_near = best_error <= 0.125;
        if ((near && (!best_near || area > best_area)) ||
            (!near && !best_near && (error < best_error - 1e-9 || (error < best_error + 1e-9 && area > best_area)))) {
          best_sx = sx, best_sy = sy, best_error = error, best_area = area;
        }
      }
    }
    r.w = fw * best_sx;
    r.h = fh * best_sy;
  }
  r.x = (w - r.w) / 2;
  r.y = (h - r.h) / 2;
  return r;
}

class WindowDisplay final : public Display {
 public:
  bool open() {
    if (sdl->Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return false;
    const char* scale = std::getenv("QEL_SCALE");
    integer_ = scale && std::strcmp(scale, "integer") == 0;
    int w = 960, h = 720;
    if (!parse_window_size(std::getenv("QEL_WINDOW_SIZE"), &w, &h)) {
      SDL_DisplayMode desktop;
      if (sdl->GetDesktopDisplayMode(0, &desktop) == 0 && desktop.w >= 1400 && desktop.h >= 1080) w = 1280, h = 960;
    }
    window_ = sdl->CreateWindow("qelrun", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) return sdl->Quit(), false;
    renderer_ = sdl->CreateRenderer(window_, -1, 0);
    if (!renderer_) renderer_ = sdl->CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
      sdl->DestroyWindow(window_);
      sdl->Quit();
      return false;
    }
    sdl->SetHint(SDL_HINT_RENDER_SCALE_QUALITY, integer_ ? "nearest" : "linear");
    sdl->StartTextInput();
    mouse_hardware().present = true;
    on_first_sound([] { audio_open = speaker_audio_open(); });
    start_ms_ = sdl->GetTicks64();
    draw();
    return true;
  }

  void screen_output(const uint8_t*, size_t) override {}
  void flush() override { draw(); }
  void refresh() override {
    if (window_ && sdl->GetTicks64() >= next_frame_ms_) draw();
  }

  void pump(int wait_ms) override {
    if (!window_) return;
    SDL_Event e;
    // Wake for the next frame, so the cursor blinks while the program waits.
    uint64_t now = sdl->GetTicks64();
    int until_frame = next_frame_ms_ > now ? int(next_frame_ms_ - now) : 0;
    if (wait_ms > until_frame) wait_ms = until_frame;
    if (wait_ms > 0 ? sdl->WaitEventTimeout(&e, wait_ms) : sdl->PollEvent(&e)) {
      handle(e);
      while (window_ && sdl->PollEvent(&e)) handle(e);
    }
    refresh();
  }

  // With someone at the terminal the window stays, showing the program's
  // last screen, until a key is pressed in it or it is closed; a run
  // started by a script closes it at once.
  void finish() override {
    if (!window_) return;
    draw();
    if (audio_open) speaker_audio_close();
    if (!closed_ && isatty(0)) hold_until_dismissed();
    sdl->DestroyTexture(texture_);
    sdl->DestroyRenderer(renderer_);
    sdl->DestroyWindow(window_);
    sdl->Quit();
    window_ = nullptr;
  }

 private:
  void draw() {
    if (title_ != program_name) {  // the program is named once it is loaded
      title_ = program_name;
      sdl->SetWindowTitle(window_, ("qelrun " + title_).c_str());
    }
    const VideoCard& card = video_card();
    uint64_t now = sdl->GetTicks64();
    int hz = refresh_hz(card);
    uint64_t frame = (now - start_ms_) * uint64_t(hz) / 1000;
    next_frame_ms_ = start_ms_ + (frame + 1) * 1000 / uint64_t(hz);
    // The cursor blinks every 16 frames, blinking characters every 32.
    ScanPhase phase{(frame / 8) % 2 == 0, (frame / 16) % 2 == 1};
    FrameImage image = render_frame(phase);
    if (!texture_ || image.width != texture_w_ || image.height != texture_h_) {
      if (texture_) sdl->DestroyTexture(texture_);
      texture_ = sdl->CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, image.width,
                                   image.height);
      texture_w_ = image.width, texture_h_ = image.height;
    }
    if (!texture_) return;
    sdl->UpdateTexture(texture_, nullptr, image.pixels.data(), image.width * 4);
    int w, h;
    sdl->GetRendererOutputSize(renderer_, &w, &h);
    target_ = place_image(w, h, image.width, image.height, integer_);
    sdl->SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    sdl->RenderClear(renderer_);
    sdl->RenderCopy(renderer_, texture_, nullptr, &target_);
    sdl->RenderPresent(renderer_);
    sdl->ShowCursor(mouse_hardware().pointer_drawn ? SDL_DISABLE : SDL_ENABLE);
  }

  void hold_until_dismissed() {
    sdl->SetWindowTitle(window_, ("qelrun " + title_ + " (ended: press a key to close)").c_str());
    SDL_Event e;
    while (sdl->PollEvent(&e))  // keys typed during the run do not count
      if (e.type == SDL_QUIT) return;
    for (;;) {
      uint64_t now = sdl->GetTicks64();
      int wait = next_frame_ms_ > now ? int(next_frame_ms_ - now) : 0;
      if (wait > 0 ? sdl->WaitEventTimeout(&e, wait) : sdl->PollEvent(&e)) {
        if (e.type == SDL_QUIT) return;
        if (e.type == SDL_KEYDOWN && !is_modifier(e.key.keysym.scancode)) return;
        if (e.type == SDL_WINDOWEVENT) handle(e);
      }
      if (sdl->GetTicks64() >= next_frame_ms_) draw();  // the cursor still blinks
    }
  }
  static bool is_modifier(SDL_Scancode s) {
    return (s >= SDL_SCANCODE_LCTRL && s <= SDL_SCANCODE_RGUI) || s == SDL_SCANCODE_CAPSLOCK ||
           s == SDL_SCANCODE_NUMLOCKCLEAR || s == SDL_SCANCODE_SCROLLLOCK || s == SDL_SCANCODE_MODE;
  }

  void handle(const SDL_Event& e) {
    switch (e.type) {
      case SDL_QUIT: closed_ = true; host_request_close(); break;
      case SDL_KEYDOWN: key_down(e.key); break;
      case SDL_KEYUP: host_shift_state(key_mods(e.key.keysym.mod), e.key.keysym.mod & KMOD_CAPS,
                                       e.key.keysym.mod & KMOD_NUM);
        break;
      case SDL_TEXTINPUT: text_input(e.text.text); break;
      case SDL_MOUSEMOTION: mouse_at(e.motion.x, e.motion.y); break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        mouse_at(e.button.x, e.button.y);
        int b = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1
                : e.button.button == SDL_BUTTON_MIDDLE ? 2 : -1;
        mouse_button(b, e.type == SDL_MOUSEBUTTONDOWN);
        break;
      }
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) host_shift_state(0, false, false);
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) draw();
        break;
      default: break;
    }
  }

  // The modifiers are the event's own: events come in batches, and the
  // keyboard's state now may be that of a later one.
  void key_down(const SDL_KeyboardEvent& k) {
    uint16_t m = k.keysym.mod;
    uint8_t mods = key_mods(m);
    host_shift_state(mods, m & KMOD_CAPS, m & KMOD_NUM);
    SDL_Scancode s = k.keysym.scancode;
    text_scan_ = 0;
    skip_text_ = false;
    if ((mods & kModAlt) && (s == SDL_SCANCODE_RETURN || s == SDL_SCANCODE_KP_ENTER)) {
      if (!k.repeat) toggle_full_screen();
      return;
    }
    if (s == SDL_SCANCODE_PRINTSCREEN) {
      if (!k.repeat) screenshot();
      return;
    }
    if (s == SDL_SCANCODE_INSERT && (mods & kModShift) && !(mods & (kModCtrl | kModAlt))) return paste();
    if (s == SDL_SCANCODE_PAUSE || s == SDL_SCANCODE_CANCEL) {
      if (mods & kModCtrl) host_break();
      return;
    }
    if (s == SDL_SCANCODE_C && (mods & kModCtrl) && !(mods & kModAlt)) return host_break();
    uint8_t scan = pc_scan(s);
    if (!scan) return;
    bool left_alt = m & KMOD_LALT;
    if (types_text(s, m)) {
      if (!(m & KMOD_CTRL) && !left_alt) {
        text_scan_ = scan;  // the character (AltGr's too) follows with the text event
        return;
      }
      skip_text_ = true;  // the host may still send the character: the key with Ctrl or Alt is meant
    }
    if (is_keypad_digit(s)) mods = uint8_t(mods & ~kModShift);
    if (uint16_t key = bios_key(scan, mods)) host_key(key);
  }

  void text_input(const char* text) {
    if (skip_text_) {
      skip_text_ = false;
      return;
    }
    std::string_view s = text;
    for (size_t i = 0; i < s.size();) {
      int c = unicode_to_cp437(next_utf8(s, &i));
      if (c < 0) continue;
      uint8_t scan = text_scan_ ? text_scan_ : scan_for_char(uint8_t(c));
      host_key(uint16_t(scan << 8 | c));
      text_scan_ = 0;
    }
  }

  // The clipboard's text, typed as keys: a line end is Enter.
  void paste() {
    char* text = sdl->GetClipboardText();
    if (!text) return;
    std::string_view s = text;
    for (size_t i = 0; i < s.size();) {
      if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') i++;
      uint32_t cp = next_utf8(s, &i);
      int c = cp == '\n' ? '\r' : unicode_to_cp437(cp);
      if (c >= 0) host_key(key_for_char(uint8_t(c)));
    }
    sdl->free(text);
  }

  void screenshot() {
    std::string name = next_screenshot_name(program_name.empty() ? "screen" : program_name);
    if (!write_screenshot(name)) std::fprintf(stderr, "qelrun: cannot write the screenshot %s\n", name.c_str());
  }

  void toggle_full_screen() {
    full_screen_ = !full_screen_;
    sdl->SetWindowFullscreen(window_, full_screen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    draw();
  }

  // A window position (in points) as a pixel of the emulated picture.
  void mouse_at(int x, int y) {
    int ww, wh, ow, oh;
    sdl->GetWindowSize(window_, &ww, &wh);
    sdl->GetRendererOutputSize(renderer_, &ow, &oh);
    double px = ww ? double(x) * ow / ww : x, py = wh ? double(y) * oh / wh : y;
    if (target_.w <= 0 || target_.h <= 0) return;
    int fx = int((px - target_.x) * texture_w_ / target_.w), fy = int((py - target_.y) * texture_h_ / target_.h);
    mouse_move_to(fx, fy, texture_w_, texture_h_);
  }

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int texture_w_ = 0, texture_h_ = 0;
  SDL_Rect target_{0, 0, 0, 0};
  bool integer_ = false, full_screen_ = false, closed_ = false;
  uint64_t start_ms_ = 0, next_frame_ms_ = 0;
  uint8_t text_scan_ = 0;
  bool skip_text_ = false;
  std::string title_;
};

}  // namespace

Display* make_window_display() {
  sdl = sdl_library();
  if (!sdl) {
    if (std::getenv("QEL_DISPLAY") && std::strcmp(std::getenv("QEL_DISPLAY"), "window") == 0)
      std::fprintf(stderr, "qelrun: SDL2 cannot be loaded: %s\n", sdl_library_error());
    return nullptr;
  }
  auto* d = new WindowDisplay;
  if (d->open()) return d;
  delete d;
  return nullptr;
}

}  // namespace qel

#else

namespace qel {
// Built without SDL2: there is no window.
Display* make_window_display() { return nullptr; }
}  // namespace qel

#endif
