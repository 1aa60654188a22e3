// The item store: a stack of named items, each the contents of a variable,
// an array, a block of memory or a rectangle of the screen, kept in
// expanded memory or, once the program names a swap base name, in one file
// per item.  Its opcodes (670-678) are in store_ops.cpp.
#pragma once

namespace qel {

// Start-up: finds the expanded-memory manager by its device name and opens
// the store in it.  Without a manager, or when it cannot give the store its
// first pages, the run goes on without one: the store has no expanded
// memory and works in swap files only.
void store_open();

// The end of the process: the store's expanded memory is given back,
// unless a saved state keeps it for a later run (the state file saved last
// is then brought up to date).
void store_shut_down();

}  // namespace qel
