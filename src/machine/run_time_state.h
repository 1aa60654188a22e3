// The run time's state outside emulated memory, as one value.
//
// Most of what a run keeps lives in emulated memory (its data segment and
// its DOS blocks).  The rest are host variables: the machine's registers,
// the channel table, the string heap's segments, the screen state and so
// on.  Each of them is named where it is defined:
//
//   int16_t table[kChannelCount];
//   KEPT_WITH_THE_RUN(table);
//
// A program of this system run as a child in the same process sets its
// parent's state aside (keep_run_time_aside), starts from the values these
// variables had when the process began (start_run_time_afresh), and gives
// the parent its state back when it ends (RunTimeState::restore).
// Settings read once from the environment, the host's resources and the
// stand-in PC's own state are shared, not kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace qel {

class KeptVariable {
 public:
  virtual ~KeptVariable() = default;
  // A copy of the variable's value as it is now.
  virtual std::unique_ptr<KeptVariable> snapshot() const = 0;
  // Writes this copy's value back into the variable.
  virtual void put_back() const = 0;
};

// The variables' values at one moment, and the run time's data segment.
class RunTimeState {
 public:
  // Puts every value back.
  void restore() const;

 private:
  friend RunTimeState keep_run_time_aside();
  std::vector<std::unique_ptr<KeptVariable>> values_;
  std::vector<uint8_t> data_segment_;
};

RunTimeState keep_run_time_aside();
// Every kept variable as it was when the process began, and an empty data
// segment.
void start_run_time_afresh();

// Registration, through KEPT_WITH_THE_RUN.
void keep_with_the_run(std::unique_ptr<KeptVariable> initial);

template <class T>
class KeptValue : public KeptVariable {
 public:
  KeptValue(T* variable, const T& value) : variable_(variable), value_(value) {}
  std::unique_ptr<KeptVariable> snapshot() const override { return std::make_unique<KeptValue>(variable_, *variable_); }
  void put_back() const override { *variable_ = value_; }

 private:
  T* variable_;
  T value_;
};

// Arrays are kept element by element.
template <class T, size_t N>
class KeptValue<T[N]> : public KeptVariable {
 public:
  KeptValue(T (*variable)[N], const T (&value)[N]) : variable_(variable) {
    for (size_t i = 0; i < N; i++) value_[i] = value[i];
  }
  std::unique_ptr<KeptVariable> snapshot() const override { return std::make_unique<KeptValue>(variable_, *variable_); }
  void put_back() const override {
    for (size_t i = 0; i < N; i++) (*variable_)[i] = value_[i];
  }

 private:
  T (*variable_)[N];
  T value_[N];
};

template <class T>
struct KeepWithTheRun {
  explicit KeepWithTheRun(T& variable) { keep_with_the_run(std::make_unique<KeptValue<T>>(&variable, variable)); }
};

#define KEPT_WITH_THE_RUN(variable) \
  const ::qel::KeepWithTheRun<decltype(variable)> kept_##variable { variable }

}  // namespace qel
