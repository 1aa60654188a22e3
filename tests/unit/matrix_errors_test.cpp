// Run-time errors of the matrix operations: each case is a small program
// whose matrix opcode must end the run with the error's text and code.
#include <gtest/gtest.h>

#include "program_runner.h"

namespace qel::test {
namespace {

// One program and its expected end. The code is put between kArrays and a final print, and the
// test supplies the line break after it, so its last opcode needs none.
struct ErrorCase {
  std::string name;
  std::string code;  // after the arrays below are dimensioned
  std::string text;  // what is printed
  int exit_code;     // the code's low byte
};

// Real arrays (table G, base 0): S2 0 (2 x 2), S3 16 (3 x 3), R23 32 (2 x 3),
// R32 48 (3 x 2), V2 64 (2), V3 80 (3), T 96 (2 x 2 x 2), N 112 (never
// dimensioned), K 128 (10000 elements, in chunks); integer array I 0
// (2 x 2, table H).
const char* const kArrays =
    ".table G 9\n.table H 1\n"
    "OP_PUSH_0\nOP_MAT_BASE\n"
    "OP_PUSH_1\nOP_PUSH_1\nOP_DIM_REAL_N 0 2\n"
    "OP_PUSH_2\nOP_PUSH_2\nOP_DIM_REAL_N 16 2\n"
    "OP_PUSH_1\nOP_PUSH_2\nOP_DIM_REAL_N 32 2\n"
    "OP_PUSH_2\nOP_PUSH_1\nOP_DIM_REAL_N 48 2\n"
    "OP_PUSH_1\nOP_DIM_REAL 64\n"
    "OP_PUSH_2\nOP_DIM_REAL 80\n"
    "OP_PUSH_1\nOP_PUSH_1\nOP_PUSH_1\nOP_DIM_REAL_N 96 3\n"
    "OP_PUSH_INT long(9999)\nOP_DIM_REAL 128\n"
    "OP_PUSH_1\nOP_PUSH_1\nOP_DIM_INT_N 0 2\n";

// Array references by name.
std::string refs(std::initializer_list<const char*> names) {
  // These offsets repeat the ones in kArrays, 16 apart, and must change together with them. A name
  // missing here emits no line, which leaves the opcode one operand short.
  static const std::pair<const char*, const char*> offsets[] = {
      {"S2", "0"}, {"S3", "16"}, {"R23", "32"}, {"R32", "48"}, {"V2", "64"},
      {"V3", "80"}, {"T", "96"}, {"N", "112"}, {"K", "128"}};
  std::string out;
  for (const char* n : names) {
    if (std::string(n) == "I") {
      out += "OP_ARRAY_REF_INT 0\n";
      continue;
    }
    for (auto& [name, offset] : offsets)
      if (std::string(n) == name) out += std::string("OP_ARRAY_REF_REAL ") + offset + "\n";
  }
  return out;
}

// An empty fixture, since each run gets its whole state from the program text.
class MatrixError : public ::testing::TestWithParam<ErrorCase> {};

// Runs the arrays' set-up, the case's code and a print as one program, then compares the output
// and the exit code exactly.
TEST_P(MatrixError, EndsTheRunWithItsCode) {
  const ErrorCase& c = GetParam();
  // The print after the opcode would add its text to the output, so an equal output also proves
  // that the run stopped before it.
  ProgramResult r = run_program_source(kArrays + c.code + "\nPrintLiteral \"not reached\"\n");
  EXPECT_EQ(r.output, c.text);
  EXPECT_EQ(r.exit_code, c.exit_code);
}

// googletest needs these names unique within a suite and made of letters, digits and underscores,
// so the case names contain no spaces.
std::string case_name(const ::testing::TestParamInfo<ErrorCase>& info) { return info.param.name; }

// These strings must stay above the tables: globals of one source file are initialised in order,
// and the tables copy them while being built.
const std::string kMatrixErr = "MatrixErr", kNotSquare = "Matrix not square", kProduct = "Matrix product undefined";

// Arrays no matrix operation here accepts, whatever the shape: three dimensions, never
// dimensioned, stored in chunks, or integer. They all end with code 44. A bad operand is also
// tried in the middle of a product, and the read into K has a DATA item so that the array is what
// fails.
const ErrorCase kOperandErrors[] = {
    {"ThreeDimensions", refs({"T"}) + "OP_MAT_ABS", kMatrixErr, 44},
    {"NotDimensioned", refs({"N"}) + "OP_MAT_NEG", kMatrixErr, 44},
    {"StoredInChunks", refs({"K"}) + "OP_PUSH_REAL real(2.0)\nOP_MAT_SCALE", kMatrixErr, 44},
    {"IntegerArray", refs({"I"}) + "OP_MAT_IDENTITY", kMatrixErr, 44},
    {"ProductWithThreeDimensions", refs({"S2", "T", "S2"}) + "OP_MAT_MUL", kMatrixErr, 44},
    {"PrintNotDimensioned", refs({"N"}) + "OP_PUSH_0\nOP_PUSH_0\nOP_MAT_PRINT", kMatrixErr, 44},
    {"ReadIntoChunks", "OP_DATA 0 0 \"1\"\n" + refs({"K"}) + "OP_MAT_READ", kMatrixErr, 44},
};
// The prefix and case name build test names such as
// Operands/MatrixError.EndsTheRunWithItsCode/IntegerArray.
INSTANTIATE_TEST_SUITE_P(Operands, MatrixError, ::testing::ValuesIn(kOperandErrors), case_name);

// References go destination first, then the operands from left to right. In products, a wrong mix
// of vectors and matrices gives 52 and fitting kinds with wrong extents give 53: R23 times R23
// meets 3 columns with 2 rows, and R23 times R32 is 2 x 2, which does not fit S3. Transposing
// gives 44 when a vector takes part, but 52 for two matrices whose extents do not mirror each
// other.
const ErrorCase kShapeErrors[] = {
    {"IdentityNotSquare", refs({"R23"}) + "OP_MAT_IDENTITY", kMatrixErr, 44},
    {"IdentityOfAVector", refs({"V2"}) + "OP_MAT_IDENTITY", kMatrixErr, 44},
    {"SumOfTwoShapes", refs({"S2", "S2", "R23"}) + "OP_MAT_ADD", kMatrixErr, 44},
    {"SumIntoAnotherShape", refs({"R32", "R23", "R23"}) + "OP_MAT_ADD", kMatrixErr, 44},
    {"DifferenceOfVectorAndMatrix", refs({"V2", "V2", "S2"}) + "OP_MAT_SUB", kMatrixErr, 44},
    {"DeterminantOfAVector", refs({"V3"}) + "OP_MAT_DET", kMatrixErr, 44},
    {"DeterminantWithoutPivotingOfAVector", refs({"V3"}) + "OP_MAT_DET_NOPIVOT", kMatrixErr, 44},
    {"BlockDeterminantOfAVector", refs({"V3"}) + "OP_PUSH_0\nOP_PUSH_0\nOP_PUSH_2\nOP_MAT_DET_BLOCK", kMatrixErr, 44},
    {"BlockDeterminantWithoutPivotingOfAVector",
     refs({"V3"}) + "OP_PUSH_0\nOP_PUSH_0\nOP_PUSH_2\nOP_MAT_DET_BLOCK_NOPIVOT", kMatrixErr, 44},
    {"RankOfAVector", refs({"V3"}) + "OP_MAT_RANK", kMatrixErr, 44},
    {"BlockRankOfAVector", refs({"V3"}) + "OP_PUSH_0\nOP_PUSH_0\nOP_PUSH_2\nOP_MAT_RANK_BLOCK", kMatrixErr, 44},
    {"InverseOfAVector", refs({"V2", "V2"}) + "OP_MAT_INVERSE", kMatrixErr, 44},
    {"InverseNotSquare", refs({"R23", "R23"}) + "OP_MAT_INVERSE", kMatrixErr, 44},
    {"InverseIntoAnotherShape", refs({"S3", "S2"}) + "OP_MAT_INVERSE", kMatrixErr, 44},
    {"TransposeOfAVector", refs({"V2", "V2"}) + "OP_MAT_TRANSPOSE", kMatrixErr, 44},
    {"TransposeIntoAVector", refs({"V2", "R23"}) + "OP_MAT_TRANSPOSE", kMatrixErr, 44},
    {"TriangleNotSquare", refs({"R23"}) + "OP_PUSH_0\nOP_MAT_TRIANGLE", kNotSquare, 52},
    {"TriangleOfAVector", refs({"V2"}) + "OP_PUSH_1\nOP_MAT_TRIANGLE", kNotSquare, 52},
    {"TransposeOfTheSameShape", refs({"R23", "R23"}) + "OP_MAT_TRANSPOSE", kNotSquare, 52},
    {"TransposeOfMismatchedSquares", refs({"S3", "S2"}) + "OP_MAT_TRANSPOSE", kNotSquare, 52},
    {"ProductOfThreeVectors", refs({"V2", "V2", "V2"}) + "OP_MAT_MUL", kNotSquare, 52},
    {"VectorAsMatrixTimesMatrix", refs({"V2", "S2", "S2"}) + "OP_MAT_MUL", kNotSquare, 52},
    {"MatrixAsVectorTimesMatrix", refs({"S2", "V2", "S2"}) + "OP_MAT_MUL", kNotSquare, 52},
    {"MatrixTimesVectorIntoMatrix", refs({"S2", "S2", "V2"}) + "OP_MAT_MUL", kNotSquare, 52},
    {"ProductIntoTooLarge", refs({"S3", "R23", "R32"}) + "OP_MAT_MUL", kProduct, 53},
    {"ProductInnerExtents", refs({"S2", "R23", "R23"}) + "OP_MAT_MUL", kProduct, 53},
    {"ProductIntoTooSmall", refs({"S2", "R32", "R23"}) + "OP_MAT_MUL", kProduct, 53},
    {"VectorTimesMatrixExtents", refs({"V2", "V3", "R23"}) + "OP_MAT_MUL", kProduct, 53},
    {"VectorTimesMatrixIntoTooLong", refs({"V3", "V2", "S2"}) + "OP_MAT_MUL", kProduct, 53},
    {"MatrixTimesVectorExtents", refs({"V2", "R23", "V2"}) + "OP_MAT_MUL", kProduct, 53},
    {"MatrixTimesVectorIntoTooLong", refs({"V3", "R23", "V3"}) + "OP_MAT_MUL", kProduct, 53},
    {"OuterProductExtents", refs({"R23", "V3", "V2"}) + "OP_MAT_MUL", kProduct, 53},
    {"DotOfTwoExtents", refs({"V2", "V3"}) + "OP_MAT_DOT", kProduct, 53},
    {"DotOfAMatrix", refs({"V2", "S2"}) + "OP_MAT_DOT", kProduct, 53},
    {"BilinearLeftExtent", refs({"V3", "R23", "V3"}) + "OP_MAT_BILINEAR", kProduct, 53},
    {"BilinearRightExtent", refs({"V2", "R23", "V2"}) + "OP_MAT_BILINEAR", kProduct, 53},
    {"BilinearOfThreeMatrices", refs({"S2", "S2", "S2"}) + "OP_MAT_BILINEAR", kProduct, 53},
};
// Each table is instantiated under its own prefix, so a case name has to be unique only within its
// table.
INSTANTIATE_TEST_SUITE_P(Shapes, MatrixError, ::testing::ValuesIn(kShapeErrors), case_name);

// Elements: S2 = (1, 2; 2, 4), singular; S3 singular by its zero row.
const std::string kSingular =
    "OP_DATA 0 0 \"1,2,2,4\"\n" + refs({"S2"}) + "OP_MAT_READ\n" +
    "OP_DATA 0 0 \"1,2,3,0,0,0,4,5,6\"\n" + refs({"S3"}) + "OP_MAT_READ\n";

// Shapes fit here and the values or the data fail. With base 1 a 2 x 2 array has one element in
// use, a zero, so its inverse divides by zero; S2 has 1 * 4 - 2 * 2 = 0. The overflows pass the
// double limit of about 1.8e308: 1e300 * 1e10 is 1e310, 1.7e308 twice is 3.4e308, and 1e200
// squared is 1e400. The short read offers three items for four elements.
const ErrorCase kArithmeticErrors[] = {
    {"InverseOfAZero1x1", "OP_PUSH_1\nOP_MAT_BASE\n" + refs({"S2", "S2"}) + "OP_MAT_INVERSE", "Divide by zero", 1},
    {"InverseOfASingular2x2", kSingular + refs({"S2", "S2"}) + "OP_MAT_INVERSE", "Divide by zero", 1},
    {"InverseOfASingular3x3", kSingular + refs({"S3", "S3"}) + "OP_MAT_INVERSE", "Divide by zero", 1},
    {"ScaleOverflow", "OP_DATA 0 0 \"1e300,1\"\n" + refs({"V2"}) + "OP_MAT_READ\n" + refs({"V2"}) +
                          "OP_PUSH_REAL real(1e10)\nOP_MAT_SCALE",
     "Overflow", 2},
    {"SumOverflow", "OP_DATA 0 0 \"1.7e308,1\"\n" + refs({"V2"}) + "OP_MAT_READ\n" + refs({"V2", "V2", "V2"}) + "OP_MAT_ADD",
     "Overflow", 2},
    {"DotOverflow", "OP_DATA 0 0 \"1e200,0\"\n" + refs({"V2"}) + "OP_MAT_READ\n" + refs({"V2", "V2"}) + "OP_MAT_DOT",
     "Overflow", 2},
    {"ReadPastTheData", "OP_DATA 0 0 \"1,2,3\"\n" + refs({"S2"}) + "OP_MAT_READ", "Out of DATA", 46},
    {"ReadText", "OP_DATA 0 0 \"1,x\"\n" + refs({"V2"}) + "OP_MAT_READ", "Data not numeric", 47},
};
// Some cases first run matrix reads that must succeed; if one failed, its own message would
// replace the expected text and the case would fail too.
INSTANTIATE_TEST_SUITE_P(Arithmetic, MatrixError, ::testing::ValuesIn(kArithmeticErrors), case_name);

}  // namespace
}  // namespace qel::test
