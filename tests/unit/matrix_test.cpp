// Matrix operations against an independent long-double reference on random
// well-conditioned matrices, and the memory they give back on every error.
#include "matrix/matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <utility>
#include <vector>

#include "machine/dispatch.h"
#include "machine/errors.h"
#include "machine/machine.h"
#include "pc/dos_memory.h"
#include "pc/pc_boot.h"
#include "startup/clear_variables.h"
#include "startup/symbol_tables.h"
#include "values/arrays.h"
#include "values/string_heap.h"

namespace qel {
namespace {

using Ld = long double;
using Grid = std::vector<std::vector<Ld>>;  // [first index][second index]

// Array elements and stack values are handled as 64-bit patterns, so doubles cross over by copying
// their bytes unchanged.
uint64_t bits_of(double x) {
  uint64_t b;
  std::memcpy(&b, &x, 8);
  return b;
}
double double_of(uint64_t b) {
  double x;
  std::memcpy(&x, &b, 8);
  return x;
}

// Both readings of the memory test come through here, so each follows the same call to
// dos_largest_free and they can be compared.
uint32_t free_paragraphs() {
  dos_largest_free();
  return dos_free_paragraphs();
}

// Array numbers run from 0 to 7. The random tests use 0 to 6, and 7 stays undimensioned for the
// failure that needs such an array.
constexpr int kDescriptors = 8;

// Sets up a fresh machine for each test, with real arrays addressed by number, and gives the
// helpers that fill arrays, push references to them and read results back.
class MatrixOps : public ::testing::Test {
 public:
  void SetUp() override {
    pc_boot({});
    init_string_heap();
    clear_symbol_table_descriptors();
    symbol_tables[TABLE_G].read_count = kDescriptors;
    symbol_tables[TABLE_H].read_count = 1;
    size_symbol_tables();
    array_lower_bound = 0;
    matrix_base = 0;
    // Starts with an empty value stack, even after a test whose operation was ended by an error.
    M.vsp = M.value_stack_base = kDsValueStack;
  }
  // Withdraws a refusal that is still armed when a test leaves early, so it cannot hit the next
  // test.
  void TearDown() override { dos_fail_allocation(0); }

  // Descriptors are 16 bytes apart in table G, so array 3 is at offset 48.
  static FarPtr descriptor(int i) { return far_ptr(table_seg(TABLE_G), uint16_t(16 * i)); }

  // Array i as a rows x cols matrix (cols 0: a vector of `rows`), its
  // elements taken from `values` (indexed [first][second]) plus `offset`
  // rows and columns in front holding `filler`, for a base of `offset`.
  static void make(int i, const Grid& values, bool vector, int offset = 0, double filler = 0) {
    FarPtr d = descriptor(i);
    // Erasing first lets one array number be made again with other extents, as the random trials
    // do in each round.
    erase_array(d, kRealArray);
    int rows = int(values.size()) + offset, cols = vector ? 1 : int(values[0].size()) + offset;
    if (vector) {
      // Bounds are the highest indexes, one less than the extents, because SetUp leaves the lower
      // bound at 0.
      dimension_array_1(d, kRealArray, rows - 1);
    } else {
      int32_t bounds[2] = {rows - 1, cols - 1};
      dimension_array_n(d, kRealArray, 2, bounds);
    }
    for (int r = 0; r < rows; r++)
      for (int c = 0; c < cols; c++) {
        // An element belongs to the values only past the offset in both directions. A vector has
        // no column offset, so only its row counts.
        bool inside = r >= offset && (vector || c >= offset);
        double v = inside ? double(values[r - offset][vector ? 0 : c - offset]) : filler;
        // The first index runs fastest: in an array of 3 rows, element (1, 2) is number 2 * 3 + 1
        // = 7.
        poke64(element_address(d, kRealArray, uint32_t(c * rows + r)), bits_of(v));
      }
  }
  static void make_zero(int i, int rows, int cols) {
    // Zero columns asks for a vector, but the grid still needs one value per row for make to read.
    make(i, Grid(size_t(rows), std::vector<Ld>(size_t(std::max(cols, 1)), 0)), cols == 0);
  }
  // Element (r, c) of array i, a matrix of `rows` first-index extent.
  static double at(int i, int r, int c = 0) {
    FarPtr d = descriptor(i);
    // Takes the row count from the descriptor, so r and c are raw indexes that include any offset.
    // A vector must be read with c at 0.
    uint32_t rows = array_dimensions(d) == 1 ? array_count_1d(d) : array_extent(d, 1);
    return double_of(peek64(element_address(d, kRealArray, uint32_t(c) * rows + uint32_t(r))));
  }
  static void push_ref(int i) {
    push_far(descriptor(i));
    // The kind byte goes into the slot just pushed, behind the four bytes of the far pointer.
    slot()[4] = kRealArray;
  }
  static double pop_real() { return double_of(pop_bits()); }
};

// ---- Reference arithmetic in long double ----

// Gaussian elimination with partial pivoting and physical row exchanges.
Ld reference_det(Grid a) {
  // Works on its own copy of the matrix. Pivots are divided by, so the matrix must be regular; the
  // test passes only well-conditioned ones.
  int n = int(a.size());
  Ld det = 1;
  for (int p = 0; p < n; p++) {
    int best = p;
    for (int r = p + 1; r < n; r++)
      if (fabsl(a[r][p]) > fabsl(a[best][p])) best = r;
    if (best != p) {
      std::swap(a[p], a[best]);
      // Each exchange turns the sign. For (0, 2; 3, 4) the rows change places, the pivots are 3
      // and 2, and the result is -6.
      det = -det;
    }
    det *= a[p][p];
    for (int r = p + 1; r < n; r++) {
      Ld f = a[r][p] / a[p][p];
      for (int c = p; c < n; c++) a[r][c] -= f * a[p][c];
    }
  }
  return det;
}

// Gauss-Jordan on the matrix beside the identity, partial pivoting.
Grid reference_inverse(Grid a) {
  int n = int(a.size());
  Grid x(n, std::vector<Ld>(n, 0));
  for (int i = 0; i < n; i++) x[i][i] = 1;
  for (int p = 0; p < n; p++) {
    int best = p;
    for (int r = p + 1; r < n; r++)
      if (fabsl(a[r][p]) > fabsl(a[best][p])) best = r;
    std::swap(a[p], a[best]);
    // The same exchange has to be made on both sides, or x would no longer match the steps taken
    // on a.
    std::swap(x[p], x[best]);
    // Kept aside because the loop overwrites a[p][p] with 1 on the way, and the later columns
    // still need the old pivot.
    Ld v = a[p][p];
    for (int c = 0; c < n; c++) a[p][c] /= v, x[p][c] /= v;
    // Clears the column above the pivot as well as below, so no back substitution is needed and x
    // ends as the inverse. The factor f is saved first, as its own element becomes zero during the
    // loop.
    for (int r = 0; r < n; r++) {
      if (r == p) continue;
      Ld f = a[r][p];
      for (int c = 0; c < n; c++) a[r][c] -= f * a[p][c], x[r][c] -= f * x[p][c];
    }
  }
  return x;
}

// The largest sum of magnitudes in a column. The grid must have at least one row.
Ld norm1(const Grid& a) {
  Ld best = 0;
  for (size_t c = 0; c < a[0].size(); c++) {
    Ld sum = 0;
    for (const auto& row : a) sum += fabsl(row[c]);
    best = std::max(best, sum);
  }
  return best;
}

// Random values from raw generator output, the same on every library.
struct Random {
  // The seed is fixed and each test has its own fixture, so every test starts the same sequence
  // and does not depend on which tests ran before.
  std::mt19937 gen{20240611};
  Ld uniform() { return Ld(gen()) / 4294967296.0L * 2 - 1; }  // [-1, 1)
  // Gives 0 to n - 1; n must be positive.
  int below(int n) { return int(gen() % uint32_t(n)); }
  // Reals of at most 20 significant bits, so that the inputs are exact.
  Ld value() { return std::ldexp(std::round(std::ldexp(double(uniform()), 20)), -20); }
  Grid grid(int rows, int cols) {
    Grid g(rows, std::vector<Ld>(cols));
    for (auto& row : g)
      for (auto& v : row) v = value();
    return g;
  }
  // A diagonally dominant matrix, its rows and columns shuffled when
  // `shuffled` so that full pivoting must exchange both; condition number
  // (1-norm) below 100.
  Grid well_conditioned(int n, bool shuffled) {
    for (;;) {
      Grid g = grid(n, n);
      // Off-diagonal entries are at most 1 in size, so a row's others sum to at most n - 1, while
      // the diagonal, moved by n + 1 either way, stays at least n.
      for (int i = 0; i < n; i++) g[i][i] += (uniform() < 0 ? -1 : 1) * (n + 1);
      if (shuffled) {
        // Shuffles from the last row down, then the columns likewise, which moves the large
        // entries off the diagonal. The condition number is unchanged by this.
        for (int i = n - 1; i > 0; i--) std::swap(g[i], g[below(i + 1)]);
        for (int j = n - 1; j > 0; j--) {
          int k = below(j + 1);
          for (auto& row : g) std::swap(row[j], row[k]);
        }
      }
      // The product of the two norms is the condition number; a matrix at 100 or more is thrown
      // away and another drawn.
      if (norm1(g) * norm1(reference_inverse(g)) < 100) return g;
    }
  }
};

constexpr double kTolerance = 1e-10;

// The allowance grows with the larger of the scale and the expected value. Callers pass the sum of
// the terms' magnitudes, so a sum that cancels to near zero is judged by the size of its terms; a
// scale of 0 makes the check purely relative.
void expect_close(double got, Ld want, Ld scale, const char* what) {
  EXPECT_LE(fabsl(Ld(got) - want), kTolerance * std::max(scale, fabsl(want))) << what << ": " << got << " vs " << double(want);
}

// Each case runs with base 0 on arrays of the matrix's own extents and
// with base 1 on arrays one larger in each dimension whose index-0 row and
// column hold a large filler that must not leak into any result.
class RandomMatrices : public MatrixOps, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    MatrixOps::SetUp();
    // Must follow the inherited set-up, which puts the base back to 0.
    matrix_base = base();
  }
  int base() const { return GetParam(); }
  // With base 1 a 2 x 2 grid becomes a 3 x 3 array whose row 0 and column 0 hold 1e6, far above
  // the test values, so using one of them by mistake shows in the result.
  void put(int i, const Grid& g, bool vector = false) const { make(i, g, vector, base(), 1e6); }
  double got(int i, int r, int c = 0) const { return at(i, r + base(), c + base()); }
  // Shifts only the row. Going through got would also shift the column and, with base 1, read
  // beyond the vector's end.
  double got_vector(int i, int r) const { return at(i, r + base()); }
  Random rnd;
};

// The rank of an integer matrix, exactly: fraction-free (Bareiss)
// elimination, whose divisions are exact, on 128-bit integers.
int exact_rank(const Grid& a) {
  int n = int(a.size()), rank = 0;
  std::vector<std::vector<__int128>> g(n, std::vector<__int128>(n));
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) g[i][j] = __int128(a[i][j]);
  // The divisor is the pivot of the previous step, 1 at first. For (1, 2; 3, 4) the first step
  // leaves 4 * 1 - 3 * 2 = -2. Intermediate values are minors of the input, so the tested sizes
  // and entries stay far inside 128 bits.
  __int128 previous = 1;
  for (int c = 0; c < n && rank < n; c++) {
    int row = rank;
    while (row < n && g[row][c] == 0) row++;
    // A column without a usable pivot adds nothing to the rank, and the same row is tried again
    // with the next column.
    if (row == n) continue;
    std::swap(g[row], g[rank]);
    for (int r = rank + 1; r < n; r++) {
      for (int k = c + 1; k < n; k++) g[r][k] = (g[r][k] * g[rank][c] - g[r][c] * g[rank][k]) / previous;
      // Cleared after the loop, because the loop still reads this element as its factor.
      g[r][c] = 0;
    }
    previous = g[rank][c];
    rank++;
  }
  return rank;
}

// Checks the three kinds of product, the dot product and the bilinear form on one set of random
// operands, with extents from 1 to 8 so that single rows and columns occur.
TEST_P(RandomMatrices, ProductsAgreeWithTheReference) {
  for (int trial = 0; trial < 40; trial++) {
    int n = 1 + rnd.below(8), m = 1 + rnd.below(8), p = 1 + rnd.below(8);
    Grid a = rnd.grid(n, m), b = rnd.grid(m, p);
    put(0, a);
    put(1, b);
    put(2, Grid(n, std::vector<Ld>(p, 0)));
    // The destination is pushed first, then the left and the right operand. The product does not
    // dimension it, so it was made above with the result's extents.
    push_ref(2), push_ref(0), push_ref(1);
    op_mat_mul();
    for (int i = 0; i < n; i++)
      for (int j = 0; j < p; j++) {
        // The scale collects the magnitudes of the terms beside their signed sum, for the
        // tolerance in expect_close.
        Ld want = 0, scale = 0;
        for (int k = 0; k < m; k++) want += a[i][k] * b[k][j], scale += fabsl(a[i][k] * b[k][j]);
        expect_close(got(2, i, j), want, scale, "matrix product");
      }
    // Vector times matrix and matrix times vector.
    Grid x = rnd.grid(n, 1), y = rnd.grid(m, 1);
    put(3, x, true);
    put(4, y, true);
    put(5, Grid(m, {0}), true);
    // A vector of n times the n x m matrix needs a destination of m elements; the product the
    // other way round, below, needs one of n.
    push_ref(5), push_ref(3), push_ref(0);
    op_mat_mul();
    put(6, Grid(n, {0}), true);
    push_ref(6), push_ref(0), push_ref(4);
    op_mat_mul();
    for (int j = 0; j < m; j++) {
      Ld want = 0, scale = 0;
      for (int i = 0; i < n; i++) want += x[i][0] * a[i][j], scale += fabsl(x[i][0] * a[i][j]);
      expect_close(got_vector(5, j), want, scale, "vector times matrix");
    }
    for (int i = 0; i < n; i++) {
      Ld want = 0, scale = 0;
      for (int j = 0; j < m; j++) want += a[i][j] * y[j][0], scale += fabsl(a[i][j] * y[j][0]);
      expect_close(got_vector(6, i), want, scale, "matrix times vector");
    }
    // The dot product and the bilinear form x . (A y).
    push_ref(3), push_ref(3);
    op_mat_dot();
    Ld dot = 0;
    for (int i = 0; i < n; i++) dot += x[i][0] * x[i][0];
    // The terms are squares, so the sum is also the sum of their magnitudes and serves as its own
    // scale.
    expect_close(pop_real(), dot, dot, "dot product");
    push_ref(3), push_ref(0), push_ref(4);
    op_mat_bilinear();
    Ld form = 0, scale = 0;
    for (int i = 0; i < n; i++)
      for (int j = 0; j < m; j++) form += x[i][0] * a[i][j] * y[j][0], scale += fabsl(x[i][0] * a[i][j] * y[j][0]);
    expect_close(pop_real(), form, scale, "bilinear form");
    // Operands and results must all be gone from the stack by now; a reference left behind by any
    // operation of the round would show here.
    EXPECT_EQ(value_stack_depth(), 0);
  }
}

TEST_P(RandomMatrices, DeterminantsRanksAndInversesAgreeWithTheReference) {
  for (int n = 1; n <= 8; n++)
    for (int trial = 0; trial < 12; trial++) {
      // Odd trials need pivoting, as their large entries are off the diagonal; even trials keep
      // them on it.
      bool shuffled = trial % 2 == 1;
      Grid a = rnd.well_conditioned(n, shuffled);
      Ld det = reference_det(a);
      put(0, a);
      // Array 0 is not filled again between the operations, so the later checks also depend on the
      // earlier ones leaving their operand unchanged.
      push_ref(0);
      op_mat_det();
      expect_close(pop_real(), det, 0, "determinant");
      if (!shuffled) {  // elimination without exchanges is only stable on these
        push_ref(0);
        op_mat_det_nopivot();
        expect_close(pop_real(), det, 0, "determinant without pivoting");
      }
      push_ref(0);
      op_mat_rank();
      EXPECT_EQ(pop_real(), n);
      put(1, Grid(n, std::vector<Ld>(n, 0)));
      push_ref(1), push_ref(0);
      op_mat_inverse();
      Grid want = reference_inverse(a);
      // The elements of an inverse carry errors in proportion to the whole matrix, so its largest
      // element is the scale for each of them.
      Ld largest = 0;
      for (const auto& row : want)
        for (Ld v : row) largest = std::max(largest, fabsl(v));
      for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) {
          expect_close(got(1, i, j), want[i][j], largest, "inverse");
          // Multiplying back checks the result against the definition of an inverse, without
          // relying on reference_inverse.
          Ld identity = 0;
          for (int k = 0; k < n; k++) identity += a[i][k] * Ld(got(1, k, j));
          EXPECT_NEAR(double(identity), i == j ? 1.0 : 0.0, kTolerance) << "A x inverse(A), n = " << n;
        }
      // Stops at the first bad matrix, so one defect does not print a message for each element of
      // the trials that follow.
      ASSERT_FALSE(HasFailure()) << "n = " << n << ", trial " << trial;
    }
}

TEST_P(RandomMatrices, RanksOfProductsOfThinFactors) {
  for (int trial = 0; trial < 60; trial++) {
    // Sizes run from 3 to 8. The product of an n x r and an r x n factor has rank r at most, so
    // most small r give singular matrices.
    int n = 3 + rnd.below(6), r = 1 + rnd.below(n);
    // Small integers keep every elimination residue far below the zero threshold.
    Grid u(n, std::vector<Ld>(r)), v(r, std::vector<Ld>(n)), a(n, std::vector<Ld>(n, 0));
    for (auto& row : u)
      for (auto& x : row) x = rnd.below(5) - 2;
    for (auto& row : v)
      for (auto& x : row) x = rnd.below(5) - 2;
    for (int i = 0; i < n; i++)
      for (int j = 0; j < n; j++)
        for (int k = 0; k < r; k++) a[i][j] += u[i][k] * v[k][j];
    // The random factors may themselves have a rank below r, so the expected rank is worked out
    // from the product and not taken as r.
    int want = exact_rank(a);
    put(0, a);
    push_ref(0);
    op_mat_rank();
    // A product of all zeros has exact rank 0, and the operation is expected to answer 1 for it.
    EXPECT_EQ(pop_real(), std::max(want, 1)) << "n = " << n << ", factors of rank " << r;
  }
}

INSTANTIATE_TEST_SUITE_P(Bases, RandomMatrices, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) { return "Base" + std::to_string(info.param); });

// ---- Memory after errors ----

struct Failure {
  const char* name;
  // Runs inside the test, after SetUp, because descriptors can only be addressed once the symbol
  // tables are in place.
  std::function<void()> setup_and_push;  // makes arrays, pushes the operands
  void (*op)();
  int code;
  // Zero means that no allocation is refused and the error must come from the operands themselves.
  uint32_t refused_allocation = 0;  // the n-th allocation after the set-up refused
};

// Lets googletest print a failing case by its name instead of as raw bytes.
void PrintTo(const Failure& f, std::ostream* os) { *os << f.name; }

class MatrixMemory : public MatrixOps, public ::testing::WithParamInterface<Failure> {};

TEST_P(MatrixMemory, AnErrorGivesBackEveryScratchBlock) {
  const Failure& f = GetParam();
  f.setup_and_push();
  // Read after the set-up, so the memory of the arrays is already counted and only what the
  // operation takes can make a difference.
  uint32_t before = free_paragraphs();
  // Armed only now, so the count starts with the operation's own allocations and not those of the
  // set-up.
  if (f.refused_allocation) dos_fail_allocation(f.refused_allocation);
  try {
    f.op();
    // Returns from the test at once, skipping the lines below; TearDown then lifts the refusal.
    FAIL() << "no error";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code, f.code);
  }
  dos_fail_allocation(0);
  // Compares the free memory itself, so a block kept on any error path shows, whatever it was for.
  EXPECT_EQ(free_paragraphs(), before);
}

Grid filled(int rows, int cols, Ld v) { return Grid(rows, std::vector<Ld>(cols, v)); }
// Two diagonal elements already multiply to 1e400, above the double limit of about 1.8e308, so
// from n = 2 on the determinant cannot be held.
Grid huge_diagonal(int n) {
  Grid g = filled(n, n, 1);
  for (int i = 0; i < n; i++) g[i][i] = 1e200;
  return g;
}
// Pushes in the order listed, destination first. An array may appear twice, as source and
// destination or as both vectors of a product.
void push_refs(std::initializer_list<int> arrays) {
  for (int i : arrays) {
    push_far(far_ptr(table_seg(TABLE_G), uint16_t(16 * i)));
    slot()[4] = kRealArray;
  }
}
void push_ints(std::initializer_list<int> values) {
  for (int v : values) push_int(v);
}

using T = MatrixOps;
// Codes as in the run-time errors: 1 divide by zero, 2 overflow, 44, 52 and 53 for shapes, and -8
// for a refused allocation. In the rank case the elimination meets -1e308 - 1e308 = -2e308, beyond
// the range. The entries are built before any machine exists, so they only store functions that
// make the arrays later.
const Failure kFailures[] = {
    // Errors raised while a scratch block is held.
    {"DeterminantOverflowsInElimination", [] { T::make(0, huge_diagonal(5), false); push_refs({0}); }, op_mat_det, 2},
    {"DeterminantWithoutPivotingOverflows", [] { T::make(0, huge_diagonal(4), false); push_refs({0}); },
     op_mat_det_nopivot, 2},
    {"BlockDeterminantOverflows", [] { T::make(0, huge_diagonal(6), false); push_refs({0}), push_ints({1, 1, 5}); },
     op_mat_det_block, 2},
    {"RankOverflowsInElimination",
     [] { Grid g = filled(4, 4, 1e308); g[1][1] = -1e308; T::make(0, g, false); push_refs({0}); }, op_mat_rank, 2},
    {"BilinearFormOverflowsInItsVector",
     [] { T::make(0, filled(3, 1, 1), true); T::make(1, filled(3, 3, 1e200), false); T::make(2, filled(3, 1, 1e200), true);
          // Array 0 holds ones, so the overflow can only come from the matrix meeting array 2,
          // where 1e200 * 1e200 is 1e400.
          push_refs({0, 1, 2}); },
     op_mat_bilinear, 2},
    // Scratch blocks refused.
    {"DeterminantCopyRefused", [] { T::make(0, huge_diagonal(4), false); push_refs({0}); }, op_mat_det, -8, 1},
    {"RankCopyRefused", [] { T::make(0, huge_diagonal(3), false); push_refs({0}); }, op_mat_rank, -8, 1},
    {"TransposeCopyRefused", [] { T::make_zero(0, 3, 3); push_refs({0, 0}); }, op_mat_transpose, -8, 1},
    {"BilinearVectorRefused",
     [] { T::make_zero(0, 2, 0); T::make_zero(1, 2, 2); push_refs({0, 1, 0}); }, op_mat_bilinear, -8, 1},
    // Errors before any block is taken.
    {"InverseOfASingular3x3", [] { T::make_zero(0, 3, 3); push_refs({0, 0}); }, op_mat_inverse, 1},
    {"IdentityNotSquare", [] { T::make_zero(0, 2, 3); push_refs({0}); }, op_mat_identity, 44},
    {"TransposeMismatch", [] { T::make_zero(0, 2, 3); push_refs({0, 0}); }, op_mat_transpose, 52},
    {"TriangleNotSquare", [] { T::make_zero(0, 2, 3); push_refs({0}), push_ints({0}); }, op_mat_triangle, 52},
    {"SumOfTwoShapes", [] { T::make_zero(0, 2, 3); T::make_zero(1, 3, 2); push_refs({0, 0, 1}); }, op_mat_sub, 44},
    {"ProductExtents", [] { T::make_zero(0, 3, 3); T::make_zero(1, 2, 3); T::make_zero(2, 3, 2); push_refs({0, 1, 2}); },
     op_mat_mul, 53},
    {"ProductKinds", [] { T::make_zero(0, 2, 0); push_refs({0, 0, 0}); }, op_mat_mul, 52},
    {"DotExtents", [] { T::make_zero(0, 2, 0); T::make_zero(1, 3, 0); push_refs({0, 1}); }, op_mat_dot, 53},
    {"BilinearExtents", [] { T::make_zero(0, 2, 0); T::make_zero(1, 3, 2); push_refs({0, 1, 0}); }, op_mat_bilinear, 53},
    {"RankOfAVector", [] { T::make_zero(0, 4, 0); push_refs({0}); }, op_mat_rank, 44},
    {"BlockRankOfAVector", [] { T::make_zero(0, 4, 0); push_refs({0}), push_ints({0, 0, 4}); }, op_mat_rank_block, 44},
    {"InverseNotSquare", [] { T::make_zero(0, 4, 5); push_refs({0, 0}); }, op_mat_inverse, 44},
    {"NormalizeNotDimensioned", [] { push_refs({7}), push_ints({0}); }, op_mat_normalize, 44},
};
INSTANTIATE_TEST_SUITE_P(Errors, MatrixMemory, ::testing::ValuesIn(kFailures),
                         [](const ::testing::TestParamInfo<Failure>& info) { return std::string(info.param.name); });

// ---- Details the random tests cannot see ----

TEST_F(MatrixOps, TheBaseIsOneAfterClearingAndZeroUnderAnotherLowerBound) {
  // Set to 0 first, so that the 1 found afterwards must have been put there by clear_variables.
  matrix_base = 0;
  clear_variables();
  EXPECT_EQ(matrix_base, 1);
  // With a lower bound other than 0 the operand is dropped: 3 is pushed and the base still becomes
  // 0.
  array_lower_bound = 1;
  push_int(3);
  op_mat_base();
  EXPECT_EQ(matrix_base, 0);
  array_lower_bound = 0;
  // 0x102 has the low byte 2. The result 2 shows that the high byte is ignored and that values
  // above 1 are accepted.
  push_int(0x102);  // the low byte
  op_mat_base();
  EXPECT_EQ(matrix_base, 2);
  EXPECT_EQ(value_stack_depth(), 0);
}

}  // namespace
}  // namespace qel
