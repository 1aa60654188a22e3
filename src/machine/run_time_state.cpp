/*
 * Saves, restores and resets the state of a run, which is the registered kept variables together
 * with the whole data segment. A saved state covers only variables registered before it was taken.
 */
#include "machine/run_time_state.h"

#include <cstdint>

#include "machine/data_segment.h"

namespace qel {

namespace {

constexpr size_t kDataSegmentBytes = size_t(kDataParagraphs) * 16;

// The values every kept variable had when the process began.
std::vector<std::unique_ptr<KeptVariable>>& initial_values() {
  // Being local, the list is constructed on first use, so a static initialiser in another file can
  // register a variable whatever the initialisation order.
  static std::vector<std::unique_ptr<KeptVariable>> values;
  return values;
}

}  // namespace

void keep_with_the_run(std::unique_ptr<KeptVariable> initial) { initial_values().push_back(std::move(initial)); }

RunTimeState keep_run_time_aside() {
  RunTimeState state;
  for (const auto& v : initial_values()) state.values_.push_back(v->snapshot());
  state.data_segment_.assign(ds_ptr(0), ds_ptr(0) + kDataSegmentBytes);
  return state;
}

void RunTimeState::restore() const {
  for (const auto& v : values_) v->put_back();
  std::copy(data_segment_.begin(), data_segment_.end(), ds_ptr(0));
}

void start_run_time_afresh() {
  for (const auto& v : initial_values()) v->put_back();
  std::fill(ds_ptr(0), ds_ptr(0) + kDataSegmentBytes, uint8_t(0));
}

}  // namespace qel
