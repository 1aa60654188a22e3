// Records: types declared at run time (table N holds each type's size),
// packed little-endian element layouts (tables O, P, Q), and record
// variables (table R) with their storage from DOS.
//
// Element descriptor (8 bytes): owning type (offset in N), byte offset in
// the record, size (0: not declared), kind.  Record variable (8 bytes):
// type, size (0: not allocated), storage offset (0), storage segment.  A
// record slot on the value stack holds the same 8 bytes.
#pragma once

#include <cstdint>

namespace qel {

// Kinds of integer (table O), real (P) and string (Q) elements.
enum IntElementKind : uint16_t { kLong, kWord, kUWord, kSByte, kUByte };
enum RealElementKind : uint16_t { kRealElement, kSingleElement };
constexpr uint16_t kStringFieldKind = 0xFFFF;

// Gives back the storage of every record variable and clears them
// (clearing variables).
void free_all_records();

}  // namespace qel
