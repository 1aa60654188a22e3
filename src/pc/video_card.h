// The stand-in PC's display adapter: its registers behind the I/O ports,
// the EGA/VGA's four 64 KB bit planes behind the graphics controller, and
// the scan-out format the monitor shows.  Which adapter the PC has is the
// QEL_ADAPTER setting; the run time finds it by probing, as on the PC.
//
// Text, CGA, Hercules and 256-colour memory is ordinary emulated memory at
// B800h, B000h and A000h.  The planar modes' memory lives in the card: the
// CPU reaches it through the A000h window (pc/memory.h routes it here) and
// the graphics controller; a display back-end reads it with plane().
#pragma once

#include <cstdint>
#include <cstring>

namespace qel {

enum class VideoAdapter : uint8_t { Mda, Hercules, Cga, Ega, EgaMono, Vga };

// What the monitor scans out, set by the BIOS at a mode change and by the
// mode-control ports of the Hercules card.
enum class ScanKind : uint8_t {
  Text,      // character/attribute words at `segment`
  Cga4,      // 2 bits a pixel, two interleaved banks at B800h
  Cga2,      // 1 bit a pixel, two interleaved banks at B800h
  Hercules,  // 1 bit a pixel, four interleaved banks of 90 bytes a row
  Planar,    // the card's bit planes, `bytes_per_row` bytes a row per plane
  Linear256  // one byte a pixel at A000h
};

struct ScanFormat {
  ScanKind kind = ScanKind::Text;
  uint16_t segment = 0xB800;     // where the CPU sees the frame (page 0)
  uint16_t width = 640, height = 400;  // pixels
  uint16_t bytes_per_row = 160;
  uint8_t columns = 80, rows = 25;     // text modes
  uint8_t cell_width = 8, cell_height = 16;  // text modes: the character box
  bool mono = false;             // a monochrome monitor (MDA, Hercules, mode 7, 0Fh)
};

// Register files.  Index registers select which data register a data-port
// access reaches.
struct VideoRegisters {
  uint8_t gc[9] = {};        // graphics controller (3CEh/3CFh)
  uint8_t gc_index = 0;
  uint8_t seq[5] = {};       // sequencer (3C4h/3C5h)
  uint8_t seq_index = 0;
  uint8_t ac[0x15] = {};     // attribute controller (3C0h): 16 palette registers, mode, overscan, plane enable...
  uint8_t ac_index = 0;
  bool ac_data_next = false; // the 3C0h flip-flop; reading the status port resets it
  uint8_t dac[256][3] = {};  // VGA DAC, 6-bit red, green, blue
  uint8_t dac_write = 0, dac_read = 0, dac_component = 0;
  uint8_t dac_mask = 0xFF;
  uint8_t misc_output = 0;
  uint8_t crtc[0x19] = {};   // CRT controller behind the index/data pair at 3D4h or 3B4h
  uint8_t crtc_index = 0;
  uint8_t latch[4] = {};     // graphics controller latches, loaded by every read of the window
  uint8_t mode_control = 0;  // CGA 3D8h, Hercules/MDA 3B8h
  uint8_t color_select = 0;  // CGA 3D9h
  uint8_t hercules_config = 0;  // Hercules 3BFh
};

// Graphics controller and sequencer register numbers.
constexpr int kGcSetReset = 0, kGcEnableSetReset = 1, kGcColorCompare = 2, kGcRotate = 3, kGcReadMap = 4,
              kGcMode = 5, kGcMisc = 6, kGcColorDontCare = 7, kGcBitMask = 8;
constexpr int kSeqMapMask = 2, kSeqMemoryMode = 4;
// Attribute controller registers beyond the 16 palette registers.
constexpr int kAcMode = 0x10, kAcOverscan = 0x11, kAcPlaneEnable = 0x12, kAcColorSelect = 0x14;
// CRT controller registers.
constexpr int kCrtcCursorStart = 0x0A, kCrtcCursorEnd = 0x0B, kCrtcStartHigh = 0x0C, kCrtcStartLow = 0x0D,
              kCrtcCursorHigh = 0x0E, kCrtcCursorLow = 0x0F;

struct VideoCard {
  VideoAdapter adapter = VideoAdapter::Vga;
  VideoRegisters regs;
  ScanFormat format;
  uint8_t planes[4][0x10000] = {};
  uint32_t status_reads = 0;  // drives the retrace bits of the status ports
  uint32_t format_changes = 0;  // counts set_scan_format calls: what was drawn before is gone
};

// Chooses the adapter from QEL_ADAPTER (vga, ega, ega-mono, cga, hercules,
// mda; vga when unset or unknown), resets the card and registers its ports.
void video_card_init();
VideoAdapter adapter_from_setting(const char* setting);

// The card, for the BIOS and the display back-ends (which only read it).
VideoCard& video_card();

// True for the adapters with EGA/VGA registers.
inline bool is_ega_or_vga(VideoAdapter a) {
  return a == VideoAdapter::Ega || a == VideoAdapter::EgaMono || a == VideoAdapter::Vga;
}

// The CRT controller's index port for this adapter and monitor: 3D4h or 3B4h.
uint16_t crtc_port(const VideoCard& card);

// Sets the scan-out format and maps the planar window for planar formats.
void set_scan_format(const ScanFormat& format);

// The card itself, for the memory path of the graphics controller below,
// which the drivers' inner loops take for every byte they draw.
extern VideoCard the_video_card;

namespace video_detail {
// The four planes side by side, plane p in byte p (latches are kept so):
// a colour's bits spread to whole bytes, and a byte given to every plane.
constexpr uint32_t spread4(int bits) {
  return (bits & 1 ? 0xFFu : 0) | (bits & 2 ? 0xFF00u : 0) | (bits & 4 ? 0xFF0000u : 0) | (bits & 8 ? 0xFF000000u : 0);
}
constexpr uint32_t every_plane(uint8_t byte) { return byte * 0x01010101u; }
constexpr uint32_t kSpread4[16] = {spread4(0),  spread4(1),  spread4(2),  spread4(3), spread4(4),  spread4(5),
                                   spread4(6),  spread4(7),  spread4(8),  spread4(9), spread4(10), spread4(11),
                                   spread4(12), spread4(13), spread4(14), spread4(15)};
inline uint8_t rotate_right(uint8_t v, int n) { return uint8_t((v >> n) | (v << ((8 - n) & 7))); }
// Read mode 1: a bit is 1 where the pixel's colour, over the planes that
// count, equals the colour compare register.
uint8_t read_compare(uint32_t latch);
}  // namespace video_detail

// The planar window, for the A000h accessors: a read loads the latches and
// gives a plane (read mode 0) or a colour-compare result (read mode 1); a
// write goes through rotate, set/reset, function select, bit mask and map
// mask (write modes 0 to 3).
inline uint8_t gc_read(uint16_t off) {
  VideoCard& c = the_video_card;
  // The latches in one store, so that the write after it reads them at once.
  uint32_t latch = uint32_t(c.planes[0][off]) | uint32_t(c.planes[1][off]) << 8 | uint32_t(c.planes[2][off]) << 16 |
                   uint32_t(c.planes[3][off]) << 24;
  std::memcpy(c.regs.latch, &latch, 4);
  if (c.regs.gc[kGcMode] & 0x08) [[unlikely]] return video_detail::read_compare(latch);
  return uint8_t(latch >> (8 * (c.regs.gc[kGcReadMap] & 3)));
}

// Write mode 2 to all four planes, the drivers' way of drawing, is the
// short path; every other setting takes the whole one.
void gc_write_general(uint16_t off, uint8_t v);
inline void gc_write(uint16_t off, uint8_t v) {
  using namespace video_detail;
  VideoCard& c = the_video_card;
  const uint8_t* gc = c.regs.gc;
  if ((gc[kGcMode] & 3) != 2 || (c.regs.seq[kSeqMapMask] & 0x0F) != 0x0F) [[unlikely]] return gc_write_general(off, v);
  uint32_t latch;
  std::memcpy(&latch, c.regs.latch, 4);
  uint32_t data = kSpread4[v & 0x0F];
  switch ((gc[kGcRotate] >> 3) & 3) {  // function select: how the data meets the latch
    case 1: data &= latch; break;
    case 2: data |= latch; break;
    case 3: data ^= latch; break;
    default: break;
  }
  uint32_t mask = every_plane(gc[kGcBitMask]);
  uint32_t result = (data & mask) | (latch & ~mask);
  c.planes[0][off] = uint8_t(result), c.planes[1][off] = uint8_t(result >> 8);
  c.planes[2][off] = uint8_t(result >> 16), c.planes[3][off] = uint8_t(result >> 24);
}

// A graphics controller register set as an OUT to 3CFh would set it, for a
// driver's inner loop (the index register is left as it is).
inline void gc_set(int index, uint8_t value) { the_video_card.regs.gc[index] = value; }

}  // namespace qel
