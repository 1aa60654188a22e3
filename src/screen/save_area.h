// Where the save-under slot keeps a rectangle that video memory has no
// room for, in this order: conventional memory (one DOS block per plane),
// a handle of expanded memory of its own (mapped into physical page 1, so
// the item store's directory page stays), a swap file of its own with a
// new name in the TEMP directory.  None of them touches the item store.
// The drivers write and read the copy by plane and offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qel {

// Storage for `planes` planes of `plane_bytes` bytes; false when none can
// be had (the slot then holds nothing).
bool save_area_open(int planes, uint32_t plane_bytes);
// False when the storage fails; the driver then gives the slot up.
bool save_area_put(int plane, uint32_t offset, const uint8_t* bytes, size_t n);
bool save_area_get(int plane, uint32_t offset, uint8_t* bytes, size_t n);
// Gives the storage back: blocks released, the handle deallocated, the
// swap file deleted.
void save_area_release();

// The DOS directory of swap files: the value of TEMP, or "" for the
// current directory.
void set_swap_directory(const std::string& dos_path);

}  // namespace qel
