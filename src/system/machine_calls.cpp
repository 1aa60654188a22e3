// The register record's cells, software interrupts and far calls: with the
// registers of the record, or with arguments packed on the value stack.
#include "machine/data_segment.h"
#include "machine/machine.h"
#include "pc/cpu.h"
#include "system/register_record.h"

namespace qel {

namespace {

constexpr uint16_t kFlagsOnEntry = 0x0202;

uint8_t* cell(uint16_t offset) { return ds_ptr(uint16_t(kDsRegisterRecord + offset)); }
uint16_t cell_word(uint16_t offset) {
  uint16_t v;
  std::memcpy(&v, cell(offset), 2);
  return v;
}
void set_cell_word(uint16_t offset, uint16_t v) { std::memcpy(cell(offset), &v, 2); }

// The machine's processor stack: its segment and the top below which
// calls push.
void machine_stack(Regs& r) {
  r.ss = M.stack_seg;
  r.sp = M.sp;
}

// Pushes the packed argument words at [base, base + 2 * words) of the
// data segment: from the highest down (first argument nearest the top of
// the processor stack), or from the lowest up (last argument nearest it).
void push_arguments(Regs& r, uint16_t base, uint16_t words, bool reversed) {
  for (uint16_t i = 0; i < words; i++) {
    uint16_t w = reversed ? uint16_t(words - 1 - i) : i;
    r.sp = uint16_t(r.sp - 2);
    poke16(r.ss, r.sp, peek16(kDataSeg, uint16_t(base + 2 * w)));
  }
}

// address, packed arguments, byte count -> DX:AX in the address's slot.
void call_with_arguments(bool reversed) {
  uint16_t count = uint16_t(pop_int());
  uint16_t base = uint16_t(M.vsp + 8 - count);  // the packed bytes end where the count's slot began
  M.vsp = uint16_t(base - 8);
  Regs r;
  machine_stack(r);
  push_arguments(r, base, uint16_t(count / 2), reversed);
  r.es = kDataSeg;
  r.ds = r.ss;
  cpu_call_far(slot_far(slot()), r);
  set_slot_int(slot(), int32_t(uint32_t(r.dx) << 16 | r.ax));
}

// A packed argument keeps the first `bytes` of its slot; the next push
// lands right behind them.
void pack_argument(int bytes) { M.vsp = uint16_t(M.vsp - 8 + bytes); }

}  // namespace

Regs registers_from_record() {
  Regs r;
  r.ax = cell_word(kCellAx);
  r.bx = cell_word(kCellBx);
  r.cx = cell_word(kCellCx);
  r.dx = cell_word(kCellDx);
  r.si = cell_word(kCellSi);
  r.di = cell_word(kCellDi);
  r.bp = cell_word(kCellBp);
  r.ds = cell_word(kCellDs);
  r.es = cell_word(kCellEs);
  machine_stack(r);
  r.flags = kFlagsOnEntry;
  return r;
}

void registers_to_record(const Regs& r) {
  set_cell_word(kCellAx, r.ax);
  set_cell_word(kCellBx, r.bx);
  set_cell_word(kCellCx, r.cx);
  set_cell_word(kCellDx, r.dx);
  set_cell_word(kCellSi, r.si);
  set_cell_word(kCellDi, r.di);
  set_cell_word(kCellBp, r.bp);
  set_cell_word(kCellSp, r.sp);
  set_cell_word(kCellFlags, r.flags);
  set_cell_word(kCellDs, r.ds);
  set_cell_word(kCellEs, r.es);
  set_cell_word(kCellSs, r.ss);
}

// Each cell has its own opcodes; they are one access each.
#define REGISTER_WORD_GET(name, offset) \
  void name() { push_int(cell_word(offset)); }
#define REGISTER_WORD_SET(name, offset) \
  void name() { set_cell_word(offset, uint16_t(pop_int())); }
#define REGISTER_BYTE_GET(name, offset) \
  void name() { push_int(*cell(offset)); }
#define REGISTER_BYTE_SET(name, offset) \
  void name() { *cell(offset) = uint8_t(pop_int()); }
#define REGISTER_LONG_GET(name, offset) \
  void name() { push_int(slot_int(cell(offset))); }
#define REGISTER_LONG_SET(name, offset) \
  void name() { set_slot_int(cell(offset), pop_int()); }

REGISTER_WORD_GET(op_reg_get_word_ax, kCellAx)
REGISTER_WORD_GET(op_reg_get_word_bx, kCellBx)
REGISTER_WORD_GET(op_reg_get_word_cx, kCellCx)
REGISTER_WORD_GET(op_reg_get_word_dx, kCellDx)
REGISTER_WORD_GET(op_reg_get_word_si, kCellSi)
REGISTER_WORD_GET(op_reg_get_word_di, kCellDi)
REGISTER_WORD_GET(op_reg_get_word_bp, kCellBp)
REGISTER_WORD_GET(op_reg_get_word_sp, kCellSp)
REGISTER_WORD_GET(op_reg_get_word_spare_32, kCellSpare32)
REGISTER_WORD_GET(op_reg_get_word_flags, kCellFlags)
REGISTER_WORD_GET(op_reg_get_word_spare_40, kCellSpare40)
REGISTER_WORD_GET(op_reg_get_word_ds, kCellDs)
REGISTER_WORD_GET(op_reg_get_word_es, kCellEs)
REGISTER_WORD_GET(op_reg_get_word_ss, kCellSs)
REGISTER_WORD_GET(op_reg_get_word_free_48, kCellFree48)
REGISTER_WORD_GET(op_reg_get_word_free_50, kCellFree50)

REGISTER_WORD_SET(op_reg_set_word_ax, kCellAx)
REGISTER_WORD_SET(op_reg_set_word_bx, kCellBx)
REGISTER_WORD_SET(op_reg_set_word_cx, kCellCx)
REGISTER_WORD_SET(op_reg_set_word_dx, kCellDx)
REGISTER_WORD_SET(op_reg_set_word_si, kCellSi)
REGISTER_WORD_SET(op_reg_set_word_di, kCellDi)
REGISTER_WORD_SET(op_reg_set_word_bp, kCellBp)
REGISTER_WORD_SET(op_reg_set_word_flags, kCellFlags)
REGISTER_WORD_SET(op_reg_set_word_ds, kCellDs)
REGISTER_WORD_SET(op_reg_set_word_es, kCellEs)
REGISTER_WORD_SET(op_reg_set_word_free_48, kCellFree48)
REGISTER_WORD_SET(op_reg_set_word_free_50, kCellFree50)

REGISTER_BYTE_GET(op_reg_get_byte_al, kCellAx)
REGISTER_BYTE_GET(op_reg_get_byte_bl, kCellBx)
REGISTER_BYTE_GET(op_reg_get_byte_cl, kCellCx)
REGISTER_BYTE_GET(op_reg_get_byte_dl, kCellDx)
REGISTER_BYTE_GET(op_reg_get_byte_ah, kCellAx + 1)
REGISTER_BYTE_GET(op_reg_get_byte_bh, kCellBx + 1)
REGISTER_BYTE_GET(op_reg_get_byte_ch, kCellCx + 1)
REGISTER_BYTE_GET(op_reg_get_byte_dh, kCellDx + 1)

REGISTER_BYTE_SET(op_reg_set_byte_al, kCellAx)
REGISTER_BYTE_SET(op_reg_set_byte_bl, kCellBx)
REGISTER_BYTE_SET(op_reg_set_byte_cl, kCellCx)
REGISTER_BYTE_SET(op_reg_set_byte_dl, kCellDx)
REGISTER_BYTE_SET(op_reg_set_byte_ah, kCellAx + 1)
REGISTER_BYTE_SET(op_reg_set_byte_bh, kCellBx + 1)
REGISTER_BYTE_SET(op_reg_set_byte_ch, kCellCx + 1)
REGISTER_BYTE_SET(op_reg_set_byte_dh, kCellDx + 1)

REGISTER_LONG_GET(op_reg_get_long_ax, kCellAx)
REGISTER_LONG_GET(op_reg_get_long_bx, kCellBx)
REGISTER_LONG_GET(op_reg_get_long_cx, kCellCx)
REGISTER_LONG_GET(op_reg_get_long_dx, kCellDx)
REGISTER_LONG_GET(op_reg_get_long_si, kCellSi)
REGISTER_LONG_GET(op_reg_get_long_di, kCellDi)
REGISTER_LONG_GET(op_reg_get_long_bp, kCellBp)
REGISTER_LONG_GET(op_reg_get_long_sp, kCellSp)
REGISTER_LONG_GET(op_reg_get_long_spare_32, kCellSpare32)
REGISTER_LONG_GET(op_reg_get_long_flags, kCellFlags)

REGISTER_LONG_SET(op_reg_set_long_ax, kCellAx)
REGISTER_LONG_SET(op_reg_set_long_bx, kCellBx)
REGISTER_LONG_SET(op_reg_set_long_cx, kCellCx)
REGISTER_LONG_SET(op_reg_set_long_dx, kCellDx)
REGISTER_LONG_SET(op_reg_set_long_si, kCellSi)
REGISTER_LONG_SET(op_reg_set_long_di, kCellDi)
REGISTER_LONG_SET(op_reg_set_long_bp, kCellBp)
REGISTER_LONG_SET(op_reg_set_long_flags, kCellFlags)

#undef REGISTER_WORD_GET
#undef REGISTER_WORD_SET
#undef REGISTER_BYTE_GET
#undef REGISTER_BYTE_SET
#undef REGISTER_LONG_GET
#undef REGISTER_LONG_SET

// n -> AX afterwards.  The interrupt follows its vector: a stand-in
// service, or machine code a program installed.
void op_software_interrupt() {
  Regs r = registers_from_record();
  call_interrupt(slot_int(slot()) & 0xFF, r);
  registers_to_record(r);
  set_slot_int(slot(), r.ax);
}

// address ->; the routine ends with a far return.
void op_call_far_regs() {
  Regs r = registers_from_record();
  cpu_call_far(pop_far(), r);
  registers_to_record(r);
}

void op_pack_word_arg() { pack_argument(2); }
void op_pack_long_arg() { pack_argument(4); }
void op_call_far_args_reversed() { call_with_arguments(true); }
void op_call_far_args_in_order() { call_with_arguments(false); }

}  // namespace qel
