/*
 * Models the display adapter as register arrays that port handlers read and write, plus four bit
 * planes updated through the graphics controller's latches. video_card_init picks the adapter,
 * clears the state and then registers the ports that adapter decodes. Most port writes just store
 * a byte for later use, but a Hercules mode write also builds a new scan format. Planar window
 * accesses arrive as linear addresses, become 16-bit plane offsets and go through the graphics
 * controller. Handlers and the header's inline code share one global card.
 */
#include "pc/video_card.h"

#include <cstdlib>
#include <cstring>

#include "pc/memory.h"
#include "pc/ports.h"

namespace qel {

VideoCard the_video_card;

namespace {

VideoCard& card = the_video_card;

VideoRegisters& R() { return card.regs; }

uint8_t spread(int bit) { return bit ? 0xFF : 0x00; }

// Status ports: the retrace bits change as they are read, so programs that
// wait for a retrace go on.
uint8_t read_status(uint16_t port) {
  // The read count takes the place of time: bit 0 flips at every read and the retrace bit every
  // 128 reads, so a loop waiting for either level ends. Reads 1 to 127 show no retrace, reads 128
  // to 255 show it.
  card.status_reads++;
  R().ac_data_next = false;
  uint8_t toggling = (card.status_reads & 0x80) ? 0x08 : 0x00;  // vertical retrace
  uint8_t display = (card.status_reads & 1) ? 0x01 : 0x00;
  if (port == 0x3BA) {
    // The Hercules card's vertical sync shows in bit 7; the MDA's bit 7 stays still.
    uint8_t sync = card.adapter == VideoAdapter::Hercules && (card.status_reads & 0x100) ? 0x80 : 0x00;
    return uint8_t(0x70 | sync | toggling | display);
  }
  return uint8_t(toggling | display);
}

// The index port is even and the data port odd, so one handler serves both at either base. An
// index past the array reads as FFh, and write_crtc drops the byte.
uint8_t read_crtc(uint16_t port) {
  if (!(port & 1)) return R().crtc_index;
  return R().crtc_index < sizeof R().crtc ? R().crtc[R().crtc_index] : 0xFF;
}
void write_crtc(uint16_t port, uint8_t v) {
  if (!(port & 1)) R().crtc_index = v;
  else if (R().crtc_index < sizeof R().crtc) R().crtc[R().crtc_index] = v;
}

uint8_t read_vga(uint16_t port) {
  VideoRegisters& r = R();
  switch (port) {
    case 0x3C0: return uint8_t(r.ac_index);
    case 0x3C1: return r.ac_index < sizeof r.ac ? r.ac[r.ac_index] : 0;
    case 0x3C4: return r.seq_index;
    case 0x3C5: return r.seq_index < sizeof r.seq ? r.seq[r.seq_index] : 0xFF;
    case 0x3C6: return r.dac_mask;
    case 0x3C7: return r.dac_read;  // the DAC state on a real card; good enough to show it answers
    case 0x3C8: return r.dac_write;
    case 0x3C9: {
      uint8_t v = r.dac[r.dac_read][r.dac_component];
      if (++r.dac_component == 3) r.dac_component = 0, r.dac_read++;
      return v;
    }
    case 0x3CC: return r.misc_output;
    case 0x3CE: return r.gc_index;
    case 0x3CF: return r.gc_index < sizeof r.gc ? r.gc[r.gc_index] : 0xFF;
    default: return 0xFF;
  }
}

void write_vga(uint16_t port, uint8_t v) {
  VideoRegisters& r = R();
  switch (port) {
    case 0x3C0:
      // The flip-flop sends alternate writes to the index and to the data. Five index bits are
      // kept, so 15h to 1Fh can be selected but lie past the register array, and their data is
      // dropped.
      if (!r.ac_data_next) r.ac_index = v & 0x1F;
      else if (r.ac_index < sizeof r.ac) r.ac[r.ac_index] = v;
      r.ac_data_next = !r.ac_data_next;
      break;
    case 0x3C2: r.misc_output = v; break;
    case 0x3C4: r.seq_index = v; break;
    case 0x3C5: if (r.seq_index < sizeof r.seq) r.seq[r.seq_index] = v; break;
    case 0x3C6: r.dac_mask = v; break;
    case 0x3C7: r.dac_read = v, r.dac_component = 0; break;
    case 0x3C8: r.dac_write = v, r.dac_component = 0; break;
    case 0x3C9:
      // After 5 is written to 3C8h, the next six bytes here fill entries 5 and 6; entry 255 is
      // followed by 0. Reads use the same component counter, so switching direction in mid-entry
      // needs the index set again.
      r.dac[r.dac_write][r.dac_component] = v & 0x3F;
      if (++r.dac_component == 3) r.dac_component = 0, r.dac_write++;
      break;
    case 0x3CE: r.gc_index = v; break;
    case 0x3CF: if (r.gc_index < sizeof r.gc) r.gc[r.gc_index] = v; break;
    default: break;
  }
}

// Hercules (and MDA) mode control: bit 1 graphics, bit 3 video on, bit 7
// shows the second page (B800h).
void write_mono_mode(uint16_t, uint8_t v) {
  R().mode_control = v;
  if (card.adapter != VideoAdapter::Hercules) return;
  if ((v & 0x02) && !(R().hercules_config & 0x01)) return;  // graphics not allowed by 3BFh
  ScanFormat f = card.format;
  if (v & 0x02) {
    f.kind = ScanKind::Hercules;
    f.width = 720, f.height = 348, f.bytes_per_row = 90;
  } else {
    f.kind = ScanKind::Text;
    f.width = 720, f.height = 350, f.bytes_per_row = 160;
    f.columns = 80, f.rows = 25, f.cell_width = 9, f.cell_height = 14;
  }
  // The second page needs bit 1 of 3BFh as well: mode 8Ah shows B800h when 3BFh holds 3, but B000h
  // when it holds 1.
  f.segment = (v & 0x80) && (R().hercules_config & 0x02) ? 0xB800 : 0xB000;
  f.mono = true;
  set_scan_format(f);
}
uint8_t read_mode_control(uint16_t) { return R().mode_control; }
void write_hercules_config(uint16_t, uint8_t v) { R().hercules_config = v; }
void write_cga_mode(uint16_t, uint8_t v) { R().mode_control = v; }
void write_cga_color(uint16_t, uint8_t v) { R().color_select = v; }
uint8_t read_cga_color(uint16_t) { return R().color_select; }

void register_crtc(uint16_t base) {
  register_port(base, read_crtc, write_crtc);
  register_port(uint16_t(base + 1), read_crtc, write_crtc);
}

void register_ports() {
  switch (card.adapter) {
    case VideoAdapter::Mda:
    case VideoAdapter::Hercules:
      register_crtc(0x3B4);
      register_port(0x3B8, read_mode_control, write_mono_mode);
      register_port(0x3BA, read_status, nullptr);
      if (card.adapter == VideoAdapter::Hercules) register_port(0x3BF, nullptr, write_hercules_config);
      break;
    case VideoAdapter::Cga:
      register_crtc(0x3D4);
      register_port(0x3D8, read_mode_control, write_cga_mode);
      register_port(0x3D9, read_cga_color, write_cga_color);
      register_port(0x3DA, read_status, nullptr);
      break;
    default:
      for (uint16_t p = 0x3C0; p <= 0x3CF; p++) register_port(p, read_vga, write_vga);
      // A monochrome EGA decodes the CRTC at 3B4h, a colour one at 3D4h.
      if (card.adapter == VideoAdapter::EgaMono) {
        register_crtc(0x3B4);
        register_port(0x3BA, read_status, nullptr);
      } else {
        register_crtc(0x3D4);
        register_port(0x3DA, read_status, nullptr);
      }
      break;
  }
}

}  // namespace

VideoCard& video_card() { return card; }

VideoAdapter adapter_from_setting(const char* s) {
  if (!s) return VideoAdapter::Vga;
  struct Name {
    const char* name;
    VideoAdapter adapter;
  };
  static const Name names[] = {{"vga", VideoAdapter::Vga},           {"ega", VideoAdapter::Ega},
                               {"ega-mono", VideoAdapter::EgaMono},  {"cga", VideoAdapter::Cga},
                               {"hercules", VideoAdapter::Hercules}, {"mda", VideoAdapter::Mda}};
  for (const Name& n : names)
    if (std::strcmp(s, n.name) == 0) return n.adapter;
  return VideoAdapter::Vga;
}

void video_card_init() {
  card.adapter = adapter_from_setting(std::getenv("QEL_ADAPTER"));
  card.regs = VideoRegisters{};
  static bool planes_used = false;  // the host hands them over zeroed
  if (planes_used) std::memset(card.planes, 0, sizeof card.planes);
  planes_used = true;
  card.status_reads = 0;
  // Assigned directly and not through set_scan_format, so format_changes does not count it and the
  // window has to be unmapped separately.
  card.format = ScanFormat{};
  set_planar_window_mapped(false);
  // Comes after the adapter is set, since the choice of ports depends on it.
  register_ports();
}

uint16_t crtc_port(const VideoCard& c) {
  switch (c.adapter) {
    case VideoAdapter::Mda:
    case VideoAdapter::Hercules:
    case VideoAdapter::EgaMono: return 0x3B4;
    case VideoAdapter::Cga: return 0x3D4;
    default: return c.format.mono ? 0x3B4 : 0x3D4;
  }
}

void set_scan_format(const ScanFormat& f) {
  card.format = f;
  card.format_changes++;
  set_planar_window_mapped(f.kind == ScanKind::Planar);
}

// Builds the four plane bytes in one 32-bit word, plane p in byte p, and stores those the map mask
// selects. In write mode 0 with set/reset 5, enable 0Fh, no logic function, bit mask 80h and zero
// latches, data is 00FF00FFh and the result 00800080h: planes 0 and 2 get 80h, planes 1 and 3 get
// 0.
void gc_write_general(uint16_t off, uint8_t v) {
  using namespace video_detail;
  const VideoRegisters& r = R();
  int mode = r.gc[kGcMode] & 3;
  uint32_t latch;
  std::memcpy(&latch, r.latch, 4);
  uint32_t result = latch;  // write mode 1: the latches as they are
  if (mode != 1) {
    uint8_t rotated = rotate_right(v, r.gc[kGcRotate] & 7);
    // Write mode 3 turns the CPU byte into a further bit mask, while the colour comes from
    // set/reset.
    uint8_t mask = mode == 3 ? uint8_t(rotated & r.gc[kGcBitMask]) : r.gc[kGcBitMask];
    uint32_t set_reset = spread4(r.gc[kGcSetReset]), data;
    if (mode == 2) data = spread4(v);
    else if (mode == 3) data = set_reset;
    else data = (set_reset & spread4(r.gc[kGcEnableSetReset])) | (every_plane(rotated) & ~spread4(r.gc[kGcEnableSetReset]));
    switch ((r.gc[kGcRotate] >> 3) & 3) {
      case 1: data &= latch; break;
      case 2: data |= latch; break;
      case 3: data ^= latch; break;
      default: break;
    }
    // Bits outside the mask come from the latches, not from memory at this offset, so a program
    // must read the address first to keep the neighbouring pixels.
    result = (data & every_plane(mask)) | (latch & ~every_plane(mask));
  }
  uint8_t planes = r.seq[kSeqMapMask];
  for (int p = 0; p < 4; p++)
    if (planes >> p & 1) card.planes[p][off] = uint8_t(result >> (8 * p));
}

uint8_t video_detail::read_compare(uint32_t latch) {
  // A set bit in the don't-care register makes that plane count. Each counting plane is XORed with
  // its compare bit widened to a byte, and a pixel matches when no plane differs. If no plane
  // counts, the result is FFh.
  const VideoRegisters& r = R();
  uint8_t differ = 0;
  for (int p = 0; p < 4; p++)
    if (r.gc[kGcColorDontCare] >> p & 1) differ |= uint8_t(uint8_t(latch >> (8 * p)) ^ spread(r.gc[kGcColorCompare] >> p & 1));
  return uint8_t(~differ);
}

uint8_t planar_window_read(uint32_t lin) { return gc_read(uint16_t(lin - kPlanarWindow)); }
void planar_window_write(uint32_t lin, uint8_t v) { gc_write(uint16_t(lin - kPlanarWindow), v); }

}  // namespace qel
