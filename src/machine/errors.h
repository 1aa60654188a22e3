// Run-time errors: the table of codes and texts, and `raise`, through which
// every failure inside the machine is reported.
#pragma once

#include <cstdint>

#include "pc/memory.h"

namespace qel {

// Thrown by raise(); caught by the trap logic of the machine or, when the
// error is not trapped, at error_point in the start-up code.
struct RunError {
  int code;               // signed 8-bit code
  bool trappable = true;  // false: straight to error_point (a trap handler returned without RESUME)
};

// Thrown by exit_runtime: the process ends.  start_up catches it, closes
// the channels, restores the hooked vectors and lets the host finish, and
// returns the code.
struct ProcessExit {
  int code;  // the DOS exit code is its low byte
};
[[noreturn]] inline void exit_runtime(int code) { throw ProcessExit{code}; }

// Error codes the run time raises, by number.  92 and 77 have no text in
// the table; 128 is a break, found as -128.
constexpr int kErrDivideByZero = 1;
constexpr int kErrOverflow = 2;
constexpr int kErrRange = 3;
constexpr int kErrNegativeRoot = 4;
constexpr int kErrSingleOverflow = 5;
constexpr int kErrRedimension = 7;
constexpr int kErrNotOneDimension = 8;
constexpr int kErrIndexTooBig = 9;
constexpr int kErrDimTooBig = 10;
constexpr int kErrDimensionCount = 11;
constexpr int kErrStringTooLong = 13;
constexpr int kErrTooComplex = 14;
constexpr int kErrEmsFull = 15;
constexpr int kErrEmsInitFail = 17;
constexpr int kErrEmsPushNotDimensioned = 18;
constexpr int kErrEmsAccess = 19;
constexpr int kErrArrayTooSmall = 20;
constexpr int kErrWrongFile = 21;
constexpr int kErrAlreadyOpen = 22;
constexpr int kErrOpenMode = 23;
constexpr int kErrNotOpened = 24;
constexpr int kErrEmsEmpty = 25;
constexpr int kErrEmsTypeMismatch = 26;
constexpr int kErrEmsBlockTooLarge = 27;
constexpr int kErrEmsBlockTooSmall = 28;
constexpr int kErrPolygonTooComplex = 29;
constexpr int kErrArrayType = 30;
constexpr int kErrTypeRedefinition = 31;
constexpr int kErrTypeUndefined = 32;
constexpr int kErrTypeMismatch = 33;
constexpr int kErrElementRedefinition = 34;
constexpr int kErrArrayTooBig = 35;
constexpr int kErrSwapFileAccess = 36;
constexpr int kErrStateFileAccess = 37;
constexpr int kErrEmsNameNotFound = 38;
constexpr int kErrEmsBlockEmpty = 39;
constexpr int kErrProcedureUndefined = 40;
constexpr int kErrParameterMismatch = 41;
constexpr int kErrTooManyParameters = 42;
constexpr int kErrMissingParameter = 43;
constexpr int kErrMatrix = 44;
constexpr int kErrBound = 45;
constexpr int kErrOutOfData = 46;
constexpr int kErrDataNotNumeric = 47;
constexpr int kErrWrongWindow = 48;
constexpr int kErrWindowNotOpen = 49;
constexpr int kErrNotTopped = 50;
constexpr int kErrMatrixNotSquare = 52;
constexpr int kErrMatrixProduct = 53;
constexpr int kErrNotInProcOrFor = 56;
constexpr int kErrLpt = 57;
constexpr int kErrCom = 58;
constexpr int kErrIllegalDrive = 59;
constexpr int kErrScreen = 61;
constexpr int kErrEndOfFile = 62;
constexpr int kErrStringArrayDimensions = 77;
constexpr int kErrBlockFile = 88;
constexpr int kErrGoto = 89;
constexpr int kErrRandomIo = 90;
constexpr int kErrNoResume = 92;
constexpr int kErrStackOverflow = 99;
constexpr int kErrProcTooBig = 122;
constexpr int kErrFunctionUndefined = 123;
constexpr int kErrEndFunctionExecuted = 124;
constexpr int kErrMath2 = 125;
constexpr int kErrLoadError = 126;
constexpr int kErrStopped = 128;
constexpr int kErrOutOfMemory = -8;

struct ErrorEntry {
  int16_t code;
  const char* text;
};
// The error table in its order, ending with the entry of code 0.
extern const ErrorEntry error_table[];
extern const int error_table_size;

// Text of the first entry with this code (taken as a signed byte), or null.
const char* error_text(int code);

// What the latest error left for RESUME, ERR and the handler opcodes.
struct ErrorState {
  int last_error = 0;          // sign-extended code of the most recent raise
  uint16_t position_seg = 0;   // code block of the failed statement; 0 once resumed
  uint16_t position_off = 0;   // its offset (the current_statement of the raise)
  uint16_t trap_csp = 0;       // control-stack top the trap reset to
  bool unwound = false;        // the raise found csp different from statement_csp
  FarPtr handler[7] = {};      // handler slots: events 0-3, break, error trap, statement hook
};
extern ErrorState errors;
constexpr int kSlotBreak = 4;
constexpr int kSlotErrorTrap = 5;
constexpr int kSlotStatementHook = 6;

// A break that ends the program: code 128, -128 as the signed byte errors
// carry.  It is never trapped.
inline bool is_stop(int code) { return int8_t(code) == int8_t(kErrStopped); }

// Raises run-time error `code` (its low byte is the signed code).
[[noreturn]] void raise(int code);
// Errors 2 and 1 as plain routines, for hot handlers to raise out of line
// (TAIL_CALL(run_plain<raise_overflow>(r))).
void raise_overflow();
void raise_divide_by_zero();

// Called where a raise is caught inside the machine: when the program has
// armed its error trap (and the error is not a break), resets the stacks
// to the statement level and enters the trap procedure; false otherwise.
bool take_error_trap(const RunError& e);

// Handler slots and trap back to their state at the start of a run.
void clear_handler_slots();

}  // namespace qel
