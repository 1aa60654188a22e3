#include "host/host_input.h"

#include <cstdio>
#include <deque>
#include <fstream>
#include <sstream>
#include <vector>

#include "host/display.h"
#include "host/host_clock.h"
#include "host/host_events.h"
#include "host/host_signals.h"
#include "host/input_script.h"
#include "host/key_codes.h"
#include "host/screen_files.h"
#include "machine/errors.h"
#include "machine/events.h"
#include "pc/bios_data.h"
#include "pc/bios_keyboard.h"
#include "pc/interrupts.h"
#include "pc/layout.h"
#include "pc/memory.h"
#include "pc/mouse_hardware.h"
#include "pc/video_card.h"

namespace qel {

namespace {

std::deque<uint16_t> queue;
bool close_requested;
bool close_stopped_a_run;  // the close has been raised as a break once
uint8_t host_mods, script_mods;
bool host_caps, host_num;

struct Script {
  std::vector<ScriptStep> steps;
  size_t next = 0;
  bool loaded = false;
  uint64_t pause_until = 0;  // clock_run_ticks() at which the pause ends
  bool until_seen = false;   // the pause ends early once the program has seen the buttons
  bool key_out = false;      // the last key handed over is still in the queue
} script;

void write_shift_flags() {
  uint8_t mods = host_mods | script_mods;
  uint8_t flags = peek8(kBiosDataSeg, kBdaKeyboardFlags) & 0x90;  // scroll lock and insert states stay
  if (mods & kModRightShift) flags |= kKeyRightShift;
  if (mods & kModLeftShift) flags |= kKeyLeftShift;
  if ((mods & kModShift) && !(mods & (kModLeftShift | kModRightShift))) flags |= kKeyLeftShift;
  if (mods & kModCtrl) flags |= kKeyCtrl;
  if (mods & kModAlt) flags |= kKeyAlt;
  if (host_num) flags |= 0x20;
  if (host_caps) flags |= 0x40;
  poke8(kBiosDataSeg, kBdaKeyboardFlags, flags);
  uint8_t flags2 = peek8(kBiosDataSeg, kBdaKeyboardFlags2) & 0xFC;
  if (mods & kModCtrl) flags2 |= 0x01;  // left Ctrl
  if (mods & kModAlt) flags2 |= 0x02;   // left Alt
  poke8(kBiosDataSeg, kBdaKeyboardFlags2, flags2);
}

constexpr uint64_t kButtonHoldTicks = 18;

bool held_button_seen() { return script.until_seen && mouse_hardware().buttons_seen; }

// Carries out one step that acts at once.
void act(const ScriptStep& s) {
  switch (s.kind) {
    case ScriptStep::Mouse: {
      const ScanFormat& f = video_card().format;
      mouse_move_to(s.x, s.y, f.width, f.height);
      break;
    }
    case ScriptStep::Press: mouse_button(s.button, true); break;
    case ScriptStep::Release: mouse_button(s.button, false); break;
    case ScriptStep::Hold:
      script_mods = s.mods;
      write_shift_flags();
      break;
    case ScriptStep::Break: host_break(); break;
    case ScriptStep::Close: host_request_close(); break;
    case ScriptStep::Snapshot: take_screen_snapshot(); break;
    default: break;
  }
}

class HostKeys final : public KeySource {
 public:
  bool wait_key(uint16_t* key) override {
    for (;;) {
      if (take(key)) return true;
      uint64_t pause = input_script_pause_left();
      if (pause && clock_is_virtual()) {
        // Waiting for a key is the program's own wait: its clock moves on
        // to the script's next step.
        clock_advance(pause);
        host_clock_ticks();
        continue;
      }
      if (!input_script_active() && display().input_ended()) return false;
      int ms = pause ? clock_ms_to_next_tick() : 100;
      host_idle(ms);
      host_clock_ticks();
    }
  }

  bool poll_key(uint16_t* key) override {
    if (take(key)) return true;
    display().pump(0);
    return take(key);
  }

  bool input_over() override { return queue.empty() && !input_script_active() && display().input_ended(); }

 private:
  bool take(uint16_t* key) {
    end_run_if_stopped();
    deliver_host_signals();
    host_check_close();
    input_script_step();
    if (queue.empty()) return false;
    *key = queue.front();
    queue.pop_front();
    return true;
  }
};

HostKeys keys;

}  // namespace

bool host_input_init(std::string* error) {
  set_key_source(&keys);
  close_requested = close_stopped_a_run = false;
  const char* path = std::getenv("QEL_INPUT");
  if (!path || !*path) return true;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = std::string("cannot read the input script ") + path;
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  if (!parse_input_script(text.str(), &script.steps, error)) {
    *error = std::string("input script ") + path + ", " + *error;
    return false;
  }
  script.loaded = true;
  for (const ScriptStep& s : script.steps)
    if (s.kind == ScriptStep::Mouse || s.kind == ScriptStep::Press) mouse_hardware().present = true;
  return true;
}

bool input_script_active() { return script.loaded && (script.next < script.steps.size() || script.key_out); }

void input_script_step() {
  if (!script.loaded) return;
  if (script.key_out) {
    if (!queue.empty()) return;  // the program has not taken it yet
    script.key_out = false;
  }
  while (script.next < script.steps.size()) {
    if (script.pause_until > clock_run_ticks()) {
      if (!held_button_seen()) return;
      script.pause_until = 0;
    }
    script.until_seen = false;
    const ScriptStep& s = script.steps[script.next];
    if (s.kind == ScriptStep::Key) {
      if (!queue.empty()) return;
      queue.push_back(s.key);
      script.key_out = true;
      script.next++;
      return;
    }
    script.next++;
    if (s.kind == ScriptStep::Wait) script.pause_until = clock_run_ticks() + s.ticks;
    else act(s);
    if (s.kind == ScriptStep::Press || s.kind == ScriptStep::Release) {
      // The mouse driver reports buttons only as they are when asked, so
      // a change waits for the program to see it (a second at most).
      script.pause_until = clock_run_ticks() + kButtonHoldTicks;
      script.until_seen = true;
    }
  }
}

uint64_t input_script_pause_left() {
  if (!script.loaded || script.key_out || script.next >= script.steps.size() || held_button_seen()) return 0;
  uint64_t now = clock_run_ticks();
  return script.pause_until > now ? script.pause_until - now : 0;
}

void host_key(uint16_t key) { queue.push_back(key); }

void host_shift_state(uint8_t mods, bool caps_lock, bool num_lock) {
  host_mods = mods;
  host_caps = caps_lock;
  host_num = num_lock;
  write_shift_flags();
}

// As the keyboard BIOS does on Ctrl-Break: a key code 0 (so that a
// program waiting for a key goes on to its next statement), then
// interrupt 1Bh.
void host_break() {
  queue.push_back(0);
  Regs r;
  call_interrupt(0x1B, r);
}

void host_request_close() { close_requested = true; }

// The run that meets the close first stops with "Stopped"; when that was a
// child program of this system, its parent then ends quietly with the same
// code, so the message is said once.
void host_check_close() {
  if (!close_requested) return;
  if (close_stopped_a_run) exit_runtime(int8_t(kErrStopped));
  close_stopped_a_run = true;
  write_screen_files_at_close();
  raise(kErrStopped);
}

}  // namespace qel
