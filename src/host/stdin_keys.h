// Keys from standard input, for the headless and terminal back-ends: the
// bytes go through the key decoder (escape sequences, UTF-8) into the
// host's key queue.  Standard input is read only when a key is wanted or
// the host takes its turn, and only what is there.
#pragma once

#include "host/key_decoder.h"

namespace qel {

class StdinKeys {
 public:
  // terminal: a terminal in raw mode, where Esc and a character is Alt and
  // that character, and Ctrl-C is Ctrl-Break.
  StdinKeys(bool utf8, bool terminal) : decoder_(utf8, terminal), terminal_(terminal) {}
  // Reads what standard input holds, waiting at most wait_ms for it.
  void pump(int wait_ms);
  bool ended() const { return ended_; }

 private:
  KeyDecoder decoder_;
  bool terminal_;
  bool ended_ = false;
  long long holding_since_ms_ = -1;  // when the decoder began holding an unfinished sequence
};

}  // namespace qel
