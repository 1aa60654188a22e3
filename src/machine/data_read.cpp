// DATA statements and READ: the chain the link pass builds and the read position.
#include "machine/data_chain.h"

#include "machine/dispatch.h"
#include "machine/machine.h"

namespace qel {

FarPtr data_chain_tail = kDataChainHead;

void empty_data_chain() {
  poke32(kDataChainHead, 0);
  data_chain_tail = kDataChainHead;
}

void append_data_statement(FarPtr link_field) {
  poke32(data_chain_tail, link_field);
  poke32(link_field, 0);
  data_chain_tail = link_field;
}

void restore_data() {
  poke32(kDataReadLink, kDataChainHead);
  poke16(kDataReadOffset, 0);
}

}  // namespace qel
