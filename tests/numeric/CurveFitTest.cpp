// Levenberg-Marquardt fit, Gauss-Jordan elimination, covariance sorting, allocators.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "numeric/CurveFit.h"
#include "tests/common/TestSupport.h"

namespace {

// y = a1 exp(-((x - a2) / a3)^2) + a4
void Gaussian(double x, double* a, double* y, double* dyda, int) {
  // The parameter and derivative arrays are indexed from 1, as the fitting routines expect, so
  // element 0 is never touched.
  const double arg = (x - a[2]) / a[3];
  const double e = std::exp(-arg * arg);
  *y = a[1] * e + a[4];
  dyda[1] = e;
  // By the chain rule, the derivative of -arg^2 by a2 is 2 * arg / a3. For a3 it gains one more
  // factor of arg, since arg itself is divided by a3.
  dyda[2] = 2 * a[1] * e * arg / a[3];
  dyda[3] = 2 * a[1] * e * arg * arg / a[3];
  dyda[4] = 1;
}

void Line(double x, double* a, double* y, double* dyda, int) {
  *y = a[1] + a[2] * x;
  // The derivatives do not depend on the parameters: the model is linear in them, so chi-square is
  // an exact quadratic and a lightly damped step lands almost on the minimum.
  dyda[1] = 1;
  dyda[2] = x;
}

// Owns one data set for a fit, with samples at 1..n. The destructor passes the same bounds as the
// allocation, which the free routines need to find the start of each block.
struct Data {
  int n;
  double *x, *y, *sig;
  explicit Data(int points) : n(points), x(dvector(1, points)), y(dvector(1, points)), sig(dvector(1, points)) {}
  ~Data() {
    free_dvector(x, 1, n);
    free_dvector(y, 1, n);
    free_dvector(sig, 1, n);
  }
};

TEST(CurveFit, GaussianPeakReturnsItsParameters) {
  // The leading 0 only fills index 0, so that the four true parameters sit at 1 to 4.
  const double truth[] = {0, 3.0, 1.7, 0.8, 0.25};
  Data d(41);
  for (int i = 1; i <= d.n; ++i) {
    // 41 points in steps of 0.125 run from -2 to 3, which covers the peak at 1.7 and enough of the
    // flat part to fix the offset.
    d.x[i] = -2 + 0.125 * (i - 1);
    double dy[5];
    Gaussian(d.x[i], const_cast<double*>(truth), &d.y[i], dy, 4);
    // The samples carry no noise, so the error only scales chi-square, by 1 / 0.1^2 = 100, and a
    // perfect fit still gives 0.
    d.sig[i] = 0.1;
  }
  const int ma = 4;
  double* a = dvector(1, ma);
  a[1] = 2.0;
  a[2] = 1.2;
  a[3] = 1.1;
  a[4] = 0.0;
  int* ia = ivector(1, ma);
  for (int j = 1; j <= ma; ++j) ia[j] = 1;
  double** covar = dmatrix(1, ma, 1, ma);
  double** alpha = dmatrix(1, ma, 1, ma);
  // A negative lambda marks the first call, in which mrqmin sets up its state. Later calls
  // continue from it, so alpha, chisq and lambda must be passed on unchanged between steps.
  double chisq = 0, lambda = -1;
  // NR_ERROR is a global that stays set after a failure, so it is cleared before the calls it is
  // to report on.
  NR_ERROR = 0;
  mrqmin(d.x, d.y, d.sig, d.n, a, ia, ma, covar, alpha, &chisq, Gaussian, &lambda);
  // Set to 0.001, then one step: accepted (x 0.1) or rejected (x 10).
  EXPECT_TRUE(std::fabs(lambda - 1e-4) < 1e-15 || std::fabs(lambda - 1e-2) < 1e-15) << lambda;
  // Rejected steps count towards the 60 too; the limit ends the loop if chi-square never gets
  // small enough.
  for (int it = 0; it < 60 && chisq > 1e-20; ++it)
    mrqmin(d.x, d.y, d.sig, d.n, a, ia, ma, covar, alpha, &chisq, Gaussian, &lambda);
  // Lambda 0 asks for the closing call, which fills covar with the covariance matrix. Until then
  // covar is only work space.
  lambda = 0;
  mrqmin(d.x, d.y, d.sig, d.n, a, ia, ma, covar, alpha, &chisq, Gaussian, &lambda);
  EXPECT_EQ(NR_ERROR, 0);
  for (int j = 1; j <= ma; ++j) EXPECT_NEAR(a[j], truth[j], 1e-6) << j;
  EXPECT_LT(chisq, 1e-10);
  for (int j = 1; j <= ma; ++j) EXPECT_GT(covar[j][j], 0.0);
  free_dmatrix(alpha, 1, ma, 1, ma);
  free_dmatrix(covar, 1, ma, 1, ma);
  free_ivector(ia, 1, ma);
  free_dvector(a, 1, ma);
}

TEST(CurveFit, StraightLineAndLambdaSteps) {
  Data d(5);
  for (int i = 1; i <= 5; ++i) {
    d.x[i] = i;
    d.y[i] = 2 + 3 * i;
    d.sig[i] = 1;
  }
  double* a = dvector(1, 2);
  a[1] = 0;
  a[2] = 0;
  int* ia = ivector(1, 2);
  ia[1] = ia[2] = 1;
  double** covar = dmatrix(1, 2, 1, 2);
  double** alpha = dmatrix(1, 2, 1, 2);
  double chisq = 0, lambda = -1;
  mrqmin(d.x, d.y, d.sig, 5, a, ia, 2, covar, alpha, &chisq, Line, &lambda);
  EXPECT_NEAR(lambda, 0.0001, 1e-15);  // accepted: 0.001 shrinks by 10
  double previous = lambda;
  for (int it = 0; it < 5; ++it) {
    mrqmin(d.x, d.y, d.sig, 5, a, ia, 2, covar, alpha, &chisq, Line, &lambda);
    // Lambda falls only when a step was accepted, and then by exactly a factor of 10.
    if (lambda < previous) EXPECT_NEAR(lambda, previous * 0.1, 1e-18);
    previous = lambda;
  }
  EXPECT_NEAR(a[1], 2, 1e-6);
  EXPECT_NEAR(a[2], 3, 1e-6);
  EXPECT_LT(chisq, 1e-10);
  // At the minimum a further step cannot lower chi-square: rejected, lambda x 10,
  // parameters unchanged and chi-square restored.
  const double a1 = a[1], a2 = a[2], c = chisq, l = lambda;
  mrqmin(d.x, d.y, d.sig, 5, a, ia, 2, covar, alpha, &chisq, Line, &lambda);
  // Checked only if the step was rejected. An accepted one lowers lambda and may move the
  // parameters by a rounding error, so there would be nothing fixed to compare.
  if (lambda > l) {
    EXPECT_NEAR(lambda, l * 10, 1e-18);
    EXPECT_EQ(a[1], a1);
    EXPECT_EQ(a[2], a2);
    EXPECT_EQ(chisq, c);
  }
  lambda = 0;
  mrqmin(d.x, d.y, d.sig, 5, a, ia, 2, covar, alpha, &chisq, Line, &lambda);
  // Covariance of a straight-line fit with unit errors: (X^T X)^-1.
  const double s = 5, sx = 15, sxx = 55, det = s * sxx - sx * sx;
  // For x = 1..5 the determinant is 5 * 55 - 15 * 15 = 50, so the expected entries are 55 / 50 =
  // 1.1, 5 / 50 = 0.1 and -15 / 50 = -0.3.
  EXPECT_NEAR(covar[1][1], sxx / det, 1e-9);
  EXPECT_NEAR(covar[2][2], s / det, 1e-9);
  EXPECT_NEAR(covar[1][2], -sx / det, 1e-9);
  free_dmatrix(alpha, 1, 2, 1, 2);
  free_dmatrix(covar, 1, 2, 1, 2);
  free_ivector(ia, 1, 2);
  free_dvector(a, 1, 2);
}

void Quadratic(double x, double* a, double* y, double* dyda, int) {
  *y = a[1] + a[2] * x + a[3] * x * x;
  dyda[1] = 1;
  dyda[2] = x;
  dyda[3] = x * x;
}

// Runs the same fit through both overloads of mrqmin. One takes a flag for each parameter, the
// other a list of the fitted indices and their number. All arrays are allocated anew for each, so
// the second run starts from the same values.
TEST(CurveFit, FixedParametersGetZeroCovarianceRowsInBothVariants) {
  Data d(6);
  for (int i = 1; i <= 6; ++i) {
    d.x[i] = i;
    d.y[i] = 1 + 0.5 * i + 2 * i * i;
    d.sig[i] = 1;
  }
  for (int variant = 0; variant < 2; ++variant) {
    double* a = dvector(1, 3);
    a[1] = 0;
    a[2] = 0.5;  // held fixed at its true value
    a[3] = 0;
    int* ia = ivector(1, 3);
    ia[1] = 1;
    ia[2] = 0;
    ia[3] = 1;
    int* lista = ivector(1, 3);
    // Only parameters 1 and 3 are listed. The third slot is left for mrqmin, which adds the
    // missing index 2.
    lista[1] = 1;
    lista[2] = 3;
    double** covar = dmatrix(1, 3, 1, 3);
    double** alpha = dmatrix(1, 3, 1, 3);
    double chisq = 0, lambda = -1;
    for (int call = 0; call < 6; ++call) {
      if (call == 5) lambda = 0;  // the final call
      if (variant == 0)
        mrqmin(d.x, d.y, d.sig, 6, a, ia, 3, covar, alpha, &chisq, Quadratic, &lambda);
      else
        mrqmin(d.x, d.y, d.sig, 6, a, 3, lista, 2, covar, alpha, &chisq, Quadratic, &lambda);
    }
    EXPECT_NEAR(a[1], 1, 1e-6) << variant;
    EXPECT_EQ(a[2], 0.5) << variant;
    EXPECT_NEAR(a[3], 2, 1e-6) << variant;
    if (variant == 1) EXPECT_EQ(lista[3], 2) << "the list is completed";
    for (int j = 1; j <= 3; ++j) {
      // A fixed parameter has no uncertainty and no correlation with the others, so both its row
      // and its column must be zero.
      EXPECT_EQ(covar[2][j], 0.0) << variant;
      EXPECT_EQ(covar[j][2], 0.0) << variant;
    }
    EXPECT_GT(covar[1][1], 0.0);
    EXPECT_GT(covar[3][3], 0.0);
    EXPECT_NEAR(covar[1][3], covar[3][1], 1e-12);
    free_dmatrix(alpha, 1, 3, 1, 3);
    free_dmatrix(covar, 1, 3, 1, 3);
    free_ivector(lista, 1, 3);
    free_ivector(ia, 1, 3);
    free_dvector(a, 1, 3);
  }
}

TEST(CurveFit, BadParameterListsAreReported) {
  Data d(3);
  for (int i = 1; i <= 3; ++i) {
    d.x[i] = i;
    d.y[i] = i;
    d.sig[i] = 1;
  }
  // With two parameters, the first list names parameter 1 twice. The second has one entry, 3,
  // which names no parameter, so 1 and 2 are both missing and the list cannot become a
  // permutation.
  const struct {
    int list[3];
    int mfit;
    const char* message;
  } cases[] = {{{1, 1, 0}, 2, "Bad LISTA permutation in MRQMIN-1"}, {{3, 0, 0}, 1, "Bad LISTA permutation in MRQMIN-2"}};
  for (const auto& c : cases) {
    // The log is emptied for each case because the comparison below expects exactly one message in
    // it.
    ScriptedMessages().clear();
    double a[3] = {0, 0, 0};
    int lista[3] = {0, c.list[0], c.list[1]};
    double** covar = dmatrix(1, 2, 1, 2);
    double** alpha = dmatrix(1, 2, 1, 2);
    double chisq = 0, lambda = -1;
    mrqmin(d.x, d.y, d.sig, 3, a, 2, lista, c.mfit, covar, alpha, &chisq, Line, &lambda);
    EXPECT_EQ(NR_ERROR, 1);
    EXPECT_EQ(ScriptedMessages().log, QString(c.message));
    free_dmatrix(alpha, 1, 2, 1, 2);
    free_dmatrix(covar, 1, 2, 1, 2);
  }
}

TEST(CurveFit, GaussJordanInvertsAndDetectsSingularMatrices) {
  double** a = dmatrix(1, 3, 1, 3);
  double** b = dmatrix(1, 3, 1, 1);
  const double m[3][3] = {{2, 1, 0}, {1, 3, 1}, {0, 1, 4}};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) a[i + 1][j + 1] = m[i][j];
    b[i + 1][1] = i + 1;
  }
  NR_ERROR = 0;
  // gaussj works in place: a becomes its inverse and b the solution. The original matrix stays in
  // m, so that both can be checked by multiplying back.
  gaussj(a, 3, b, 1);
  EXPECT_EQ(NR_ERROR, 0);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      double p = 0;
      for (int k = 0; k < 3; ++k) p += m[i][k] * a[k + 1][j + 1];
      EXPECT_NEAR(p, i == j ? 1 : 0, 1e-12);
    }
    double r = 0;
    for (int k = 0; k < 3; ++k) r += m[i][k] * b[k + 1][1];
    EXPECT_NEAR(r, i + 1, 1e-12);
  }
  // Row 2 is all zeros, so elimination finds no pivot for it and the matrix is reported as
  // singular through NR_ERROR.
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) a[i][j] = i == 2 ? 0 : i + j;
  gaussj(a, 3, b, 1);
  EXPECT_EQ(NR_ERROR, 1);
  free_dmatrix(b, 1, 3, 1, 1);
  free_dmatrix(a, 1, 3, 1, 3);
}

TEST(CurveFit, CovsrtSpreadsTheFittedBlock) {
  double** c = dmatrix(1, 3, 1, 3);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) c[i][j] = 0;
  c[1][1] = 1;
  c[1][2] = c[2][1] = 0.5;
  c[2][2] = 4;
  // Parameters 1 and 3 are fitted. The packed 2 x 2 block is spread accordingly: entry [2][2] = 4
  // moves to [3][3], the 0.5 pair to [1][3] and [3][1], and row 2 is cleared.
  int ia[4] = {0, 1, 0, 1};
  covsrt(c, 3, ia, 2);
  EXPECT_EQ(c[1][1], 1.0);
  EXPECT_EQ(c[3][3], 4.0);
  EXPECT_EQ(c[1][3], 0.5);
  EXPECT_EQ(c[3][1], 0.5);
  for (int j = 1; j <= 3; ++j) EXPECT_EQ(c[2][j], 0.0);
  free_dmatrix(c, 1, 3, 1, 3);
}

TEST(CurveFit, AllocatorsIndexFromTheirLowerBoundAndFailuresCanBeCaught) {
  float* v = vector(1, 3);
  v[1] = 1;
  v[3] = 3;
  free_vector(v, 1, 3);
  // The lower bound may be negative: -2 to 2 gives five elements, with the returned pointer offset
  // to match.
  double* dv = dvector(-2, 2);
  dv[-2] = 5;
  dv[2] = 6;
  EXPECT_EQ(dv[-2] + dv[2], 11);
  free_dvector(dv, -2, 2);
  float** m = matrix(0, 2, 1, 4);
  for (int i = 0; i <= 2; ++i)
    for (int j = 1; j <= 4; ++j) m[i][j] = static_cast<float>(10 * i + j);
  EXPECT_EQ(m[2][4], 24.0f);
  EXPECT_EQ(m[1][1], 11.0f);
  // The new row pointers refer to m's own elements, so sub[1][1] is m[1][2] = 12. For that reason
  // sub is released first and m after it.
  float** sub = submatrix(m, 1, 2, 2, 3, 1, 1);  // rows 1..2, columns 2..3 as [1..2][1..2]
  EXPECT_EQ(sub[1][1], 12.0f);
  EXPECT_EQ(sub[2][2], 23.0f);
  free_submatrix(sub, 1, 2, 1, 2);
  free_matrix(m, 0, 2, 1, 4);
  float flat[6] = {1, 2, 3, 4, 5, 6};
  // Lays row pointers over the existing array: with 3 columns, cm[2][1] is flat[3] = 4. Only the
  // pointers are freed afterwards, as flat is a local array.
  float** cm = convert_matrix(flat, 1, 2, 1, 3);
  EXPECT_EQ(cm[2][1], 4.0f);
  free_convert_matrix(cm, 1, 2, 1, 3);
  float*** t = f3tensor(1, 2, 1, 3, 1, 4);
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 3; ++j)
      for (int k = 1; k <= 4; ++k) t[i][j][k] = static_cast<float>(100 * i + 10 * j + k);
  EXPECT_EQ(t[2][3][4], 234.0f);
  EXPECT_EQ(t[1][2][1], 121.0f);
  free_f3tensor(t, 1, 2, 1, 3, 1, 4);
  int** im = imatrix(1, 2, 1, 2);
  im[2][2] = 7;
  free_imatrix(im, 1, 2, 1, 2);
  unsigned char* cv = cvector(1, 2);
  free_cvector(cv, 1, 2);
  unsigned long* lv = lvector(1, 2);
  free_lvector(lv, 1, 2);

  NR_ERROR = 0;
  bool caught = false;
  // An allocation failure is thrown as its message text, while the list errors above return to the
  // caller with just the flag set. NR_ERROR is set in this case too.
  try {
    nrerror("allocation failure in dvector()");
  } catch (const char* text) {
    caught = std::strcmp(text, "allocation failure in dvector()") == 0;
  }
  EXPECT_TRUE(caught);
  EXPECT_EQ(NR_ERROR, 1);
}

}  // namespace
