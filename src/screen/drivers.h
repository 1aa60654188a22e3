// The six graphics drivers and the routines they share.  Every drawing
// routine calls the driver of the current mode through screen.driver, so
// nothing tests the mode while it draws.
#pragma once

#include <cstdint>
#include <string>

#include "screen/screen_state.h"

namespace qel {

extern const DriverOps kPlanarDriver;
extern const DriverOps kHerculesDriver;
extern const DriverOps kCga4Driver;
extern const DriverOps kCga2Driver;
extern const DriverOps kCga2LinearDriver;  // modes 0Fh and 11h: rows one after another at A000h
extern const DriverOps kVga256Driver;
extern const DriverOps kTextDriver;

// How a write mode puts colour bits c into existing bits p where mask m is
// set.  Packed drivers (1 and 2 bits a pixel) AND with NOT c, the 256-colour
// driver with c; both chosen once per write-mode change.
using CombineStep = uint8_t (*)(uint8_t p, uint8_t c, uint8_t m);
extern CombineStep combine_packed;
extern CombineStep combine_256;
void select_write_step();

// The save-under slot is shared by the drivers: one rectangle at a time,
// in video memory the screen does not use, or where screen/save_area.h
// finds room.
enum class SaveStore : uint8_t { None, VideoMemory, HerculesPage, Conventional, Expanded, SwapFile };
struct SaveSlot {
  SaveStore store = SaveStore::None;
  int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // the rectangle saved (grown, clipped to the screen)
  uint16_t offset = 0;     // video-memory store: where the copy starts
  // The other stores hold `planes` planes of `plane_bytes` each.
  uint8_t planes = 0;
  uint32_t plane_bytes = 0;
  uint16_t blocks[4] = {};  // conventional memory: one DOS block per plane
  uint16_t ems_handle = 0;  // expanded memory: a handle of the slot's own,
  uint16_t frame_seg = 0;   // shown a page at a time in physical page 1
  bool ems_mapped = false;
  uint16_t ems_page = 0;
  uint32_t ems_map_count = 0;  // the manager's count when it was mapped
  std::string swap_file;       // swap file: its DOS path
};
extern SaveSlot save_slot;
// The saved rectangle grown by one pixel and limited to the screen; false
// when nothing of it is on the screen.
bool grow_save_rect(int x1, int y1, int x2, int y2);
// Gives the slot's storage back and empties it (also at the end of the run).
void release_save_slot();

// InitMode of the planar and 256-colour drivers: measures the mode from the
// BIOS, loads the default palette, then the common set-up.
void planar_set_up();

// Common end of every graphics mode switch (and of the Hercules text mode):
// screen and clip rectangles, origin, wrap and scroll, graphics defaults,
// the whole-screen text area and the cursor.
void finish_mode_setup(bool graphics);

}  // namespace qel
