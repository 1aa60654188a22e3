/*
 * Turns an error code into a recorded state and a thrown RunError, and a code into its message.
 * raise fills in the shared state before it throws, because the trap in take_error_trap, the
 * RESUME opcodes and op_err work from that state later. Message lookup is a separate linear search
 * that changes nothing.
 */
#include "machine/errors.h"

#include "machine/machine.h"
#include "machine/run_time_state.h"
#include "values/string_heap.h"

namespace qel {

// One object for the whole run time: a second error overwrites the code and position of the first.
ErrorState errors;
KEPT_WITH_THE_RUN(errors);

// Order matters. The search takes the first entry with a code, so 2 gives "Overflow" and -15
// "Drive illegal". The entry with code 0 must stay last: op_error_text takes it as the pattern for
// codes without a text and replaces its last four characters.
const ErrorEntry error_table[] = {
    {-1, "Function no wrong"},
    {-2, "File not found"},
    {-3, "Path not found"},
    {-7, "MDB destroyed -- crashing"},
    {-9, "Address wrong"},
    {-10, "Environment wrong"},
    {-11, "Format error"},
    {-12, "Access code error"},
    {-13, "Invalid data"},
    {-15, "Drive illegal"},
    {-16, "RMDIR error"},
    {-17, "No rename across drives"},
    {-18, "File table full"},
    {-4, "Too many open Files"},
    {-5, "No permission"},
    {-6, "File handle error"},
    {-8, "Out of memory"},
    {-15, "Device wrong"},
    {-19, "Argument error"},
    {-20, "Argument list too long"},
    {-21, "Exec format"},
    {-22, "Cross-device link"},
    {-33, "Math argument"},
    {-34, "Range Error"},
    {-35, "File exists"},
    {1, "Divide by zero"},
    {2, "Overflow"},
    {3, "Range error"},
    {4, "Negativ square root"},
    {2, "Not integer"},
    {5, "SINGLE{} overflow"},
    {7, "Redimension"},
    {8, "Array not one dimension"},
    {9, "Array index too big"},
    {10, "Dim too big"},
    {11, "Number of dimensionen wrong"},
    {14, "Expression too complex"},
    {13, "String too long"},
    {15, "EMS full"},
    {16, "EPopReDim"},
    {17, "EMSInitFail"},
    {18, "EPushNotDim"},
    {19, "EMSAccFail"},
    {20, "Array too small"},
    {21, "Wrong File#"},
    {22, "File allready opened"},
    {23, "Open mode illegal"},
    {24, "File not opened"},
    {25, "EMSempty"},
    {26, "EMSTypeMismatch"},
    {27, "EMSMemBlk2Large"},
    {28, "EMSMemBlk2Small"},
    {29, "Polygon too complex"},
    {30, "Array Type Error"},
    {31, "Type redefinition"},
    {32, "Type undefined"},
    {33, "Type mismatch"},
    {34, "Element redefinition"},
    {35, "Array too big"},
    {36, "FMSAccFail"},
    {37, "EMSCfgAccFail"},
    {38, "EMSNameNotFound"},
    {39, "EMSMemBlk0"},
    {40, "Procedure undefined"},
    {41, "Parameter mismatch"},
    {42, "Too many parameter"},
    {43, "Missing parameter"},
    {44, "MatrixErr"},
    {45, "Bound error"},
    {46, "Out of DATA"},
    {47, "Data not numeric"},
    {48, "Wrong window no"},
    {49, "Window not open"},
    {50, "WinNotTopped"},
    {52, "Matrix not square"},
    {53, "Matrix product undefined"},
    {56, "Not in proc or for"},
    {57, "LPT error"},
    {58, "COM error"},
    {59, "Illegale drive no"},
    {60, "PUT string error"},
    {61, "Screen error"},
    {62, "End of file"},
    {88, "BSAVE/BLOAD Error"},
    {89, "GOTO error"},
    {90, "Random I/O-Error"},
    {99, "Stack Overflow"},
    {122, "Proc/Func too big"},
    {123, "FUNCTION undefined"},
    {124, "ENDFUNC executed"},
    {125, "Math Err 2"},
    {126, "Load Error"},
    {127, "Divide by Zero|Math Err 1"},
    {-128, "Stopped"},
    {0, "Error #xxx"},
};
const int error_table_size = sizeof error_table / sizeof error_table[0];

const char* error_text(int code) {
  // Codes count as signed bytes, as in raise: 253 becomes -3, "Path not found".
  int8_t c = int8_t(code);
  // Stops short of the pattern entry, so code 0 gives null like any code without a text.
  for (int i = 0; i < error_table_size - 1; i++)
    if (error_table[i].code == c) return error_table[i].text;
  return nullptr;
}

void raise(int code) {
  int c = int8_t(code);
  if (c == kErrTooComplex) {
    // take_error_trap declines when the slot's segment is 0, so the error goes on out of
    // run_program. The temporaries are released here because that path skips the release done when
    // a trap is taken.
    errors.handler[kSlotErrorTrap] = 0;  // never trapped
    release_all_temporaries();
  }
  errors.last_error = c;
  if (!is_stop(c)) {
    // The position is that of the statement, not of the failing instruction, and RESUME starts
    // from it. A nonzero segment also marks an error as not yet resumed. A stop leaves the earlier
    // position alone.
    errors.position_seg = M.code_seg;
    errors.position_off = M.current_statement;
  }
  // The trap (a procedure in the error-trap slot) is taken where the
  // exception is caught in run_program; without one it reaches error_point.
  throw RunError{c};
}

void raise_overflow() { raise(kErrOverflow); }
void raise_divide_by_zero() { raise(kErrDivideByZero); }

}  // namespace qel
