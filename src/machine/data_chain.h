// The chain of DATA statements and the READ position.
//
// Every OP_DATA instruction starts with a link field, a far pointer to the
// link field of the next DATA statement (0 for the last).  The head is a far
// pointer in the data segment; the read position is a link field and a
// character offset into the text of the statement that owns it (0: the
// statement behind the link field is read next, from its start).
#pragma once

#include <cstdint>

#include "machine/data_segment.h"
#include "pc/memory.h"

namespace qel {

constexpr FarPtr kDataChainHead = far_ptr(kDataSeg, kDsDataChain);
constexpr FarPtr kDataReadLink = far_ptr(kDataSeg, kDsDataChain + 4);
constexpr FarPtr kDataReadOffset = far_ptr(kDataSeg, kDsDataChain + 8);

// The link field of the last DATA statement linked, or the head.
extern FarPtr data_chain_tail;

void empty_data_chain();
// Links a DATA statement (its link field) behind the last one.
void append_data_statement(FarPtr link_field);

// Read position := (head, 0).
void restore_data();

}  // namespace qel
