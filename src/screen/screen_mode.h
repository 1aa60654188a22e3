// Adapter detection, the fonts collected at start-up and mode switching.
#pragma once

namespace qel {

// Start-up: DetectAdapter, then CollectFonts (which leaves text mode 3, or
// 7 on a monochrome screen, with the text driver).
void screen_start_up();

void DetectAdapter();
void CollectFonts();

// Switches to BIOS mode m (low byte; bit 7 keeps video memory) and installs
// its driver; a graphics mode the BIOS refuses while it stays in another
// graphics mode raises 61 "Screen error".
void SetMode(int m);

}  // namespace qel
