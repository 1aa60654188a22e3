// The run time's own calls of the stand-in DOS's file functions, for the
// subsystems that keep files of their own below the channels (the item
// store, the save-under swap file).  Each call loads the registers, raises
// interrupt 21h through its vector and gives back the DOS error code, 0
// for success.  Names and buffers are in emulated memory.
#pragma once

#include <cstdint>

#include "pc/memory.h"

namespace qel::doscall {

uint16_t create(FarPtr name, uint16_t* handle);             // 3Ch, normal attribute
uint16_t create_unique(FarPtr directory, uint16_t* handle);  // 5Ah: the name is appended to the path
uint16_t open(FarPtr name, uint8_t access, uint16_t* handle);  // 3Dh: 0 read, 1 write, 2 both
uint16_t close(uint16_t handle);                             // 3Eh
// 3Fh and 40h: *done is the count moved (40h with n = 0 cuts the file).
uint16_t read(uint16_t handle, FarPtr to, uint16_t n, uint16_t* done);
uint16_t write(uint16_t handle, FarPtr from, uint16_t n, uint16_t* done);
// 42h: origin 0 start, 1 position, 2 end; *position the new position.
uint16_t seek(uint16_t handle, uint8_t origin, int32_t offset, uint32_t* position = nullptr);
uint16_t remove(FarPtr name);                                // 41h
// 4Eh and 4Fh, into the current DTA.
uint16_t find_first(FarPtr pattern, uint16_t attributes);
uint16_t find_next();
FarPtr vector(uint8_t n);                                    // 35h
FarPtr dta();                                                // 2Fh
void set_dta(FarPtr dta);                                    // 1Ah
uint8_t current_drive();                                     // 19h: 0 = A:
// 47h: the current directory of drive (1 = A:) into 64 bytes at `to`.
uint16_t current_directory(uint8_t drive, FarPtr to);

}  // namespace qel::doscall
