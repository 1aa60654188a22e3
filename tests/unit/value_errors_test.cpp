// Run-time errors of variables, arrays, strings and records: each case is
// a small program that must end with the error's text and code.
#include <gtest/gtest.h>

#include "program_runner.h"

namespace qel::test {
namespace {

struct ErrorCase {
  std::string name;
  std::string source;  // tables and code; the error ends the run
  std::string text;    // what is printed
  int exit_code;       // the code's low byte
};

// n instructions, one a line.
std::string repeated_lines(const std::string& line, int n) {
  std::string out;
  for (int i = 0; i < n; i++) out += line + "\n";
  return out;
}

class ValueError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ValueError, EndsTheRunWithItsCode) {
  const ErrorCase& c = GetParam();
  ProgramResult r = run_program_source(c.source + "\nPrintLiteral \"not reached\"\n");
  EXPECT_EQ(r.output, c.text);
  EXPECT_EQ(r.exit_code, c.exit_code);
}

std::string case_name(const ::testing::TestParamInfo<ErrorCase>& info) { return info.param.name; }

const ErrorCase kScalarErrors[] = {
    {"IntDivideByZero", ".table B 1\nOP_PUSH_0\nOP_DIV_INT_VAR 0 0", "Divide by zero", 1},
    {"LocalIntDivideByZero", "OP_PUSH_0\nOP_DIV_INT_VAR_LOCAL 0 16", "Divide by zero", 1},
    {"WordDivisorIsTheLowWord", ".table D 1\nOP_STORE_LIT_WORD_VAR 9 0 0\nOP_PUSH_INT long(65536)\nOP_DIV_WORD_VAR 0 0",
     "Divide by zero", 1},
    {"ByteDivide200ByZero", ".table E 1\nOP_STORE_LIT_BYTE_VAR 200 0 0\nOP_PUSH_0\nOP_DIV_BYTE_VAR 0 0", "Divide by zero", 1},
    {"ByteDivisorIsTheLowByte", ".table E 1\nOP_PUSH_INT long(256)\nOP_DIV_BYTE_VAR_LOCAL 0 16", "Divide by zero", 1},
    {"IntReferenceDivideByZero", ".table B 1\nOP_ADDR_INT_VAR 0 0\nOP_PUSH_0\nOP_DIV_INT_REF", "Divide by zero", 1},
    {"WordReferenceDivideByZero", ".table B 1\nOP_ADDR_INT_VAR 0 0\nOP_PUSH_0\nOP_DIV_WORD_REF", "Divide by zero", 1},
    {"ByteReferenceDivideByZero", ".table B 1\nOP_ADDR_INT_VAR 0 0\nOP_PUSH_0\nOP_DIV_BYTE_REF", "Divide by zero", 1},
    {"RealDivideByZero", ".table A 1\nOP_STORE_LIT_REAL_VAR real(1.0) 0 0\nOP_PUSH_REAL real(0.0)\nOP_DIV_REAL_VAR 0 0",
     "Divide by zero", 1},
    {"RealReferenceDivideByZero", ".table A 1\nOP_ADDR_REAL_VAR 0 0\nOP_PUSH_REAL real(0.0)\nOP_DIV_REAL_REF",
     "Divide by zero", 1},
    {"RealUpdateOverflow", ".table A 1\nOP_STORE_LIT_REAL_VAR real(1e308) 0 0\nOP_PUSH_REAL real(10.0)\nOP_MUL_REAL_VAR 0 0",
     "Overflow", 2},
    {"LocalRealUpdateOverflow",
     "OP_STORE_LIT_REAL_VAR_LOCAL real(1.7e308) 0 16\nOP_PUSH_REAL real(1.7e308)\nOP_ADD_REAL_VAR_LOCAL 0 16", "Overflow", 2},
    {"SingleStoreOverflow", ".table B 1\nOP_ADDR_INT_VAR 0 0\nOP_PUSH_REAL real(3.5e38)\nOP_STORE_SINGLE_REF",
     "SINGLE{} overflow", 5},
    {"MksOverflow", "OP_PUSH_REAL real(-3.5e38)\nOP_MKS", "SINGLE{} overflow", 5},
};
INSTANTIATE_TEST_SUITE_P(Scalars, ValueError, ::testing::ValuesIn(kScalarErrors), case_name);

const ErrorCase kStringErrors[] = {
    {"SpacesOf32761", "OP_PUSH_INT long(32761)\nOP_SPACES", "String too long", 13},
    {"ConcatenationOf32761", "OP_PUSH_INT long(32760)\nOP_SPACES\nOP_PUSH_STR_LIT \"a\"\nOP_CONCAT", "String too long", 13},
    {"RepeatTo32762", "OP_PUSH_INT long(16381)\nOP_PUSH_STR_LIT \"ab\"\nOP_REPEAT_STR", "String too long", 13},
    {"RepeatOverflowingThe32Bits", "OP_PUSH_INT long(0x7FFFFFFF)\nOP_PUSH_STR_LIT \"ab\"\nOP_REPEAT_STR",
     "String too long", 13},
    {"StringOf32761", "OP_PUSH_INT long(32761)\nOP_PUSH_INT long(65)\nOP_STRING_OF", "String too long", 13},
    {"FromMemory32761", "OP_PUSH_0\nOP_PUSH_INT long(32761)\nOP_STR_FROM_MEMORY", "String too long", 13},
    {"The101stTemporary", repeated_lines("OP_PUSH_STR_LIT \"t\"", 101), "Expression too complex", 14},
    {"The101stEmptyTemporary", repeated_lines("OP_PUSH_STR_LIT \"\"", 101), "Expression too complex", 14},
};
INSTANTIATE_TEST_SUITE_P(Strings, ValueError, ::testing::ValuesIn(kStringErrors), case_name);

}  // namespace
}  // namespace qel::test
