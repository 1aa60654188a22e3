// Run-time errors of variables, arrays, strings and records: each case is
// a small program that must end with the error's text and code.
#include <gtest/gtest.h>

#include "program_runner.h"

namespace qel::test {
namespace {

// One row of the tables below. The name becomes part of the test's name, and the text must match
// the whole output of the run.
struct ErrorCase {
  std::string name;
  std::string source;  // tables and code; the error ends the run
  std::string text;    // what is printed
  int exit_code;       // the code's low byte
};

// n instructions, one a line.
std::string repeated_lines(const std::string& line, int n) {
  // Each copy ends in a newline, so the result is a run of complete instructions.
  std::string out;
  for (int i = 0; i < n; i++) out += line + "\n";
  return out;
}

// The one test body below runs for every row of the scalar, string, array and record tables, so a
// new error needs just a new row.
class ValueError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ValueError, EndsTheRunWithItsCode) {
  const ErrorCase& c = GetParam();
  // The added instruction proves that the error stopped the program. If the run went on, "not
  // reached" would join the output and the comparison would fail.
  ProgramResult r = run_program_source(c.source + "\nPrintLiteral \"not reached\"\n");
  EXPECT_EQ(r.output, c.text);
  EXPECT_EQ(r.exit_code, c.exit_code);
}

// Names the tests after their rows instead of numbering them. GoogleTest needs these names to be
// unique within a suite and made of letters, digits and underscores.
std::string case_name(const ::testing::TestParamInfo<ErrorCase>& info) { return info.param.name; }

// Divisors are cut to the width of the variable before the test for zero: 65536 has a low word of
// 0 and 256 a low byte of 0, so both count as zero. The real cases pass the largest double, about
// 1.8e308, by multiplying 1e308 by 10 or adding 1.7e308 to itself. 3.5e38 lies just beyond the
// largest single, about 3.4e38, in either sign.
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

// The longest string has 32760 characters, and the rows go just past it: 32760 + 1 by joining,
// 16381 * 2 = 32762 by repeating. 0x7FFFFFFF * 2 does not fit a signed 32-bit number and would
// wrap to -2, which a simple comparison would let through. The last two rows push 101 strings with
// nothing to consume them, and empty ones use up slots too.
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

// Arrays: table H (integers) has room for two descriptors, G for one.
const char* const kArrays = ".table G 1\n.table H 2\n.table I 1\n.table K 1\n.table L 1\n";
// Puts the table declarations before the code of a case. Operand 0 names the first descriptor of a
// table and 16 the second one of H, so a program can hold two integer arrays.
std::string arrays(const std::string& code) { return kArrays + code; }
// The upper bound is 4 and the lower bound 0. These strings are built at start-up in the order
// they are written, so they must stay above kArrayErrors, which reads them.
const std::string kFive = "OP_PUSH_4\nOP_DIM_INT 0\n";                         // 5 elements
// Uses the second descriptor, so that it can stand beside the array of kFive, as the case with a
// companion array needs.
const std::string kTwoByThree = "OP_PUSH_1\nOP_PUSH_2\nOP_DIM_INT_N 16 2\n";  // extents 2, 3
// Bounds 0 to 20000 make 20001 elements of 4 bytes. That is more than one 64K segment holds, and
// inserting, deleting and sorting refuse such an array.
const std::string kChunked = "OP_PUSH_INT long(20000)\nOP_DIM_INT 0\n";         // 80004 bytes
// What a sort expects after the reference to its array. The second value is the place of a
// collating table and the last that of a companion array; zero means there is none.
const std::string kSortOperands = "OP_PUSH_0\nOP_PUSH_0\nOP_PUSH_0\nOP_PUSH_INT long(99)\nOP_PUSH_0\nOP_SORT";

// Several rows sit right at a limit. With lower bound 0, a bound of -1 gives an extent of 0 and
// 65535 an extent of 65536, and both are refused. A subscript of 65536 has a low word of 0 and
// would pass as element 0 if its high word were ignored. 65535 * 65535 elements still fit 32 bits,
// but their size at 4 bytes each does not. Bound 254 makes a table of 255 entries, one short of a
// value for every byte.
const ErrorCase kArrayErrors[] = {
    {"Redimension", arrays(kFive + "OP_PUSH_8\nOP_DIM_INT 0"), "Redimension", 7},
    {"RedimensionWithBounds", arrays(kTwoByThree + "OP_PUSH_1\nOP_PUSH_1\nOP_DIM_INT_N 16 2"), "Redimension", 7},
    {"OneSubscriptOnTwoDimensions", arrays(kTwoByThree + "OP_PUSH_0\nOP_LOAD_INT_ELEM 16"), "Array not one dimension", 8},
    {"NotDimensioned", arrays("OP_PUSH_0\nOP_LOAD_INT_ELEM 0"), "Array not one dimension", 8},
    {"NotDimensionedWithTwoSubscripts", arrays("OP_PUSH_0\nOP_PUSH_0\nOP_LOAD_INT_ELEM_N 0 2"),
     "Array not one dimension", 8},
    {"ErasedArray", arrays(kFive + "OP_ERASE_INT 0\nOP_PUSH_0\nOP_PUSH_0\nOP_STORE_INT_ELEM 0"),
     "Array not one dimension", 8},
    {"SubscriptAboveTheBound", arrays("OP_PUSH_INT long(10)\nOP_DIM_INT 0\nOP_PUSH_INT long(11)\nOP_LOAD_INT_ELEM 0"),
     "Array index too big", 9},
    {"NegativeSubscript", arrays(kFive + "OP_PUSH_M1\nOP_LOAD_INT_ELEM 0"), "Array index too big", 9},
    {"SubscriptBelowTheLowerBound",
     arrays("OP_PUSH_1\nOP_SET_LOWER_BOUND\nOP_PUSH_INT long(10)\nOP_DIM_INT 0\nOP_PUSH_0\nOP_LOAD_INT_ELEM 0"),
     "Array index too big", 9},
    {"SecondSubscriptBeyondItsExtent", arrays(kTwoByThree + "OP_PUSH_0\nOP_PUSH_3\nOP_LOAD_INT_ELEM_N 16 2"),
     "Array index too big", 9},
    {"SubscriptWithAHighWord", arrays(kTwoByThree + "OP_PUSH_INT long(65536)\nOP_PUSH_0\nOP_ADDR_INT_ELEM_N 16 2"),
     "Array index too big", 9},
    {"FlagSubscript", arrays("OP_PUSH_8\nOP_DIM_FLAG 0\nOP_PUSH_INT long(9)\nOP_PUSH_1\nOP_STORE_FLAG_ELEM 0"),
     "Array index too big", 9},
    {"ExtentZero", arrays("OP_PUSH_1\nOP_PUSH_M1\nOP_DIM_INT_N 16 2"), "Dim too big", 10},
    {"BoundOf65536", arrays("OP_PUSH_1\nOP_PUSH_INT long(65536)\nOP_DIM_BYTE_N 0 2"), "Dim too big", 10},
    {"ExtentOf65536", arrays("OP_PUSH_INT long(65535)\nOP_PUSH_1\nOP_DIM_BYTE_N 0 2"), "Dim too big", 10},
    {"TwoSubscriptsOnOneDimension", arrays(kFive + "OP_PUSH_0\nOP_PUSH_0\nOP_LOAD_INT_ELEM_N 0 2"),
     "Number of dimensionen wrong", 11},
    {"SevenBounds", arrays("OP_PUSH_1\nOP_PUSH_1\nOP_PUSH_1\nOP_PUSH_1\nOP_PUSH_1\nOP_PUSH_1\nOP_PUSH_1\nOP_DIM_BYTE_N 0 7"),
     "Number of dimensionen wrong", 11},
    {"NoElements", arrays("OP_PUSH_M1\nOP_DIM_INT 0"), "Out of memory", 248},
    {"MoreThanDosHas", arrays("OP_PUSH_INT long(1000000)\nOP_DIM_REAL 0"), "Out of memory", 248},
    {"ProductTooLarge", arrays("OP_PUSH_INT long(65534)\nOP_PUSH_INT long(65534)\nOP_DIM_INT_N 16 2"), "Out of memory", 248},
    {"InsertIntoTwoDimensions", arrays(kTwoByThree + "OP_ARRAY_REF_INT 16\nOP_PUSH_0\nOP_PUSH_0\nOP_ARRAY_INSERT"),
     "Array not one dimension", 8},
    {"DeleteFromNothing", arrays("OP_ARRAY_REF_INT 0\nOP_PUSH_0\nOP_ARRAY_DELETE"), "Array not one dimension", 8},
    {"InsertIntoChunks", arrays(kChunked + "OP_ARRAY_REF_INT 0\nOP_PUSH_0\nOP_PUSH_0\nOP_ARRAY_INSERT"),
     "Array too big", 35},
    {"DeleteFromChunks", arrays(kChunked + "OP_ARRAY_REF_INT 0\nOP_PUSH_0\nOP_ARRAY_DELETE"), "Array too big", 35},
    {"InsertPastTheEnd", arrays(kFive + "OP_ARRAY_REF_INT 0\nOP_PUSH_5\nOP_PUSH_0\nOP_ARRAY_INSERT"),
     "Array index too big", 9},
    {"InsertAStringPastTheEnd",
     arrays("OP_PUSH_1\nOP_DIM_STR 0\nOP_ARRAY_REF_STR 0\nOP_PUSH_2\nOP_PUSH_STR_LIT \"s\"\nOP_ARRAY_INSERT"),
     "Array index too big", 9},
    {"DeleteBelowTheLowerBound", arrays(kFive + "OP_ARRAY_REF_INT 0\nOP_PUSH_M1\nOP_ARRAY_DELETE"),
     "Array index too big", 9},
    {"SortChunks", arrays(kChunked + "OP_ARRAY_REF_INT 0\n" + kSortOperands), "MatrixErr", 44},
    {"SortTwoDimensions", arrays(kTwoByThree + "OP_ARRAY_REF_INT 16\n" + kSortOperands), "MatrixErr", 44},
    {"SortNothing", arrays("OP_ARRAY_REF_INT 0\n" + kSortOperands), "MatrixErr", 44},
    {"CompanionOfTwoDimensions",
     arrays(kFive + kTwoByThree +
            "OP_ARRAY_REF_INT 0\nOP_PUSH_0\nOP_PUSH_0\nOP_PUSH_0\nOP_PUSH_5\nOP_ARRAY_REF_INT 16\nOP_SORT"),
     "MatrixErr", 44},
    {"CollationOf255", arrays(kFive + "OP_PUSH_INT long(254)\nOP_DIM_BYTE 0\nOP_ARRAY_REF_INT 0\nOP_PUSH_0\n"
                                      "OP_ARRAY_REF_BYTE 0\nOP_PUSH_0\nOP_PUSH_5\nOP_PUSH_0\nOP_SORT"),
     "Array too small", 20},
    {"CollationCheckedBeforeTheArray", arrays("OP_PUSH_INT long(10)\nOP_DIM_BYTE 0\nOP_ARRAY_REF_INT 0\nOP_PUSH_0\n"
                                              "OP_ARRAY_REF_BYTE 0\nOP_PUSH_0\nOP_PUSH_5\nOP_PUSH_0\nOP_SORT"),
     "Array too small", 20},
    {"TranslateThrough255", arrays("OP_PUSH_INT long(254)\nOP_DIM_BYTE 0\nOP_PUSH_STR_LIT \"ab\"\n"
                                   "OP_ARRAY_REF_BYTE 0\nOP_TRANSLATE_STR"),
     "Array too small", 20},
    {"TranslateThroughTwoDimensions", arrays(kTwoByThree + "OP_PUSH_STR_LIT \"ab\"\nOP_ARRAY_REF_INT 16\nOP_TRANSLATE_STR"),
     "Array not one dimension", 8},
    {"TranslateThroughReals", arrays("OP_PUSH_INT long(300)\nOP_DIM_REAL 0\nOP_PUSH_STR_LIT \"ab\"\n"
                                     "OP_ARRAY_REF_REAL 0\nOP_TRANSLATE_STR"),
     "Array Type Error", 30},
    {"SwapRealWithInteger", arrays("OP_ARRAY_REF_REAL 0\nOP_ARRAY_REF_INT 0\nOP_SWAP_ARRAYS"), "Array Type Error", 30},
};
// The order of the checks is part of what these rows fix. CollationCheckedBeforeTheArray sorts an
// array that was never dimensioned, which alone gives MatrixErr, yet the collating table of 11
// entries must be reported first.
INSTANTIATE_TEST_SUITE_P(Arrays, ValueError, ::testing::ValuesIn(kArrayErrors), case_name);

// Records: type 0 holds a long (element O 0) and a real (P 0), type 2 a
// word (O 8) and a 2-byte string field (Q 0); variable 0 is of type 0.
std::string records(const std::string& code) {
  // Type operands go up in steps of 2, elements and variables in steps of 8. The tables have room
  // for one more than is declared here, so type 4, element O 16 and variable 8 are valid places
  // that a case can use while still undeclared.
  return ".table N 3\n.table O 3\n.table P 2\n.table Q 2\n.table R 2\n"
         "OP_TYPE_BEGIN 0\nOP_ELEM_LONG 0\nOP_ELEM_REAL 0\nOP_TYPE_END\n"
         "OP_TYPE_BEGIN 2\nOP_ELEM_WORD 8\nOP_PUSH_2\nOP_ELEM_STRING 0\nOP_TYPE_END\n"
         "OP_DIM_RECORD 0 0\n" + code;
}

// A field access names a variable and an element, and the element must belong to the variable's
// type: element 8 is part of type 2, so variable 0 refuses it. An unallocated or freed variable
// has no type that could match. An element belongs to one type, so declaring O 0 again inside type
// 4 fails as well. The copy fails because a long and a real take more room than a word and two
// characters. The last row brings its own tables, as it needs a single field.
const ErrorCase kRecordErrors[] = {
    {"TypeBegunAgain", records("OP_TYPE_BEGIN 0"), "Type redefinition", 31},
    {"ElementDeclaredTwice", records("OP_TYPE_BEGIN 4\nOP_ELEM_LONG 0"), "Element redefinition", 34},
    {"UndeclaredType", records("OP_DIM_RECORD 4 8"), "Type undefined", 32},
    {"ElementOfAnotherType", records("OP_LOAD_INT_FIELD 0 8"), "Type mismatch", 33},
    {"StringFieldOfAnotherType", records("OP_PUSH_STR_LIT \"x\"\nOP_STORE_STR_FIELD 0 0"), "Type mismatch", 33},
    {"UnallocatedVariable", records("OP_PUSH_1\nOP_STORE_INT_FIELD 8 8"), "Type mismatch", 33},
    {"FreedVariable", records("OP_FREE_RECORD 0\nOP_LOAD_REAL_FIELD 0 0"), "Type mismatch", 33},
    {"UndeclaredElementThroughAnAddress", records("OP_RECORD_ADDR 0\nOP_LOAD_INT_FIELD_AT 16"), "Type mismatch", 33},
    {"CopyOfAnotherSize", records("OP_DIM_RECORD 2 8\nOP_PUSH_RECORD_VAR 0\nOP_PUSH_RECORD_VAR 8\nOP_COPY_RECORD"),
     "Type mismatch", 33},
    {"SingleFieldOverflow",
     ".table N 1\n.table P 1\n.table R 1\nOP_TYPE_BEGIN 0\nOP_ELEM_SINGLE 0\nOP_DIM_RECORD 0 0\n"
     "OP_PUSH_REAL real(3.5e38)\nOP_STORE_REAL_FIELD 0 0",
     "SINGLE{} overflow", 5},
};
// The first argument begins the names of these tests, so a filter can run the record cases alone.
INSTANTIATE_TEST_SUITE_P(Records, ValueError, ::testing::ValuesIn(kRecordErrors), case_name);

}  // namespace
}  // namespace qel::test
