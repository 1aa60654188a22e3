// The item types of the store, and how the thing an opcode names (a
// variable, an array, a memory block, a screen rectangle) becomes the data
// of an item and comes back from it.  Both the pages in expanded memory and
// the swap files hold the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qel {

enum ItemType : uint8_t {
  kItemReal, kItemInt, kItemFlag, kItemWord, kItemByte, kItemString,
  kItemRealArray, kItemIntArray, kItemFlagArray, kItemWordArray, kItemByteArray, kItemStringArray,
  kItemBlock, kItemImage,
};
constexpr int kItemTypes = 14;
// The file-name extension of each type in file mode.
extern const char* const kItemTags[kItemTypes];

constexpr uint32_t kMaxBlockBytes = 0x100000;

// The operand of a store opcode.  Pushing an image names its rectangle
// (x1, y1, x2, y2; item_data_size adds the origin and clips it to the
// screen), restoring one its place (x1, y1); each coordinate is taken as
// its low 16 bits, as by the image opcodes.  Every other type is one
// value-stack slot: a variable's far address, an array reference, or a
// memory block's far address with its length in the upper half.
struct ItemOperand {
  int type = 0;
  uint64_t slot = 0;
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// Where a push writes the item's data, in order.
class ItemSink {
 public:
  virtual void put(const void* bytes, size_t n) = 0;

 protected:
  ~ItemSink() = default;
};

// Where a restore reads an item's data, at any offset within its size.
// `damaged` raises the error of a store whose contents cannot be an item
// (19 in expanded memory, 36 in a swap file).
class ItemSource {
 public:
  explicit ItemSource(uint32_t size) : size_(size) {}
  uint32_t size() const { return size_; }
  virtual void get(uint32_t at, void* bytes, size_t n) = 0;
  [[noreturn]] virtual void damaged() = 0;

 protected:
  ~ItemSource() = default;

 private:
  uint32_t size_;
};

// Checks an operand for pushing (18 for an array not dimensioned, 26 for
// an array of another type or a type out of range, 39 and 27 for a block
// of 0 or 1 MiB bytes or more) and gives the size of its data.  An image
// is the whole bit image of its rectangle, however large.  Nothing is
// changed.
uint32_t item_data_size(ItemOperand& item);
// Writes the `size` bytes of data of a checked operand.
void write_item_data(const ItemOperand& item, ItemSink& out, uint32_t size);
// Once the whole item is stored: a string variable becomes empty, an array
// is erased.
void finish_push(const ItemOperand& item);
// Restores an item of the operand's type into it: 28 for a block longer
// than the stored one, 26 for an array reference of another type; a
// stored form that cannot be one of the type is damaged(), checked before
// the operand changes.
void restore_item_data(const ItemOperand& item, ItemSource& in);
// 26 unless the operand's type is `stored_type`.
void check_item_type(const ItemOperand& item, int stored_type);

}  // namespace qel
