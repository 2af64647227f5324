/*
 * Fits a model's parameters to weighted data by damped steps, and supplies the offset-pointer
 * arrays this works on. The setup call of mrqmin has mrqcof sum curvature and gradient at the
 * starting parameters; a call then solves for a step through gaussj and, unless lambda is 0, sums
 * again at the trial point and keeps or drops the trial. Between calls the accepted chi-square and
 * gradient live in a per-thread work state, but the curvature lives in the caller's alpha, which
 * must be left alone for the whole fit. covar is scratch space until the call with lambda 0.
 */
#include "numeric/CurveFit.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "core/UserMessages.h"

long NR_ERROR = 0;

void nrerror(const char* text) {
  NR_ERROR = 1;
  std::fprintf(stderr, "Numerical Recipes run-time error...\n%s\n", text);
  throw text;
}

// ---- allocators -------------------------------------------------------------------------

namespace {
template <class T>
T* Block(long n, const char* failure) {
  void* p = n > 0 ? std::malloc(static_cast<std::size_t>(n) * sizeof(T)) : std::malloc(1);
  if (!p) nrerror(failure);
  return static_cast<T*>(p);
}

template <class T>
T* Vector(long nl, long nh, const char* failure) {
  // The pointer is shifted so that v[nl] is the first element: vector(1, 3) holds three floats at
  // v[1] to v[3]. Contents are uninitialised.
  return Block<T>(nh - nl + 1, failure) - nl;
}

template <class T>
void FreeVector(T* v, long nl) {
  if (v) std::free(v + nl);
}

// One block of row pointers and one of elements, rows end to end, so dmatrix(1, 2, 1, 3) puts
// m[2][1] right after m[1][3]. There must be at least one row, since the first row pointer is
// written regardless.
template <class T>
T** Matrix(long nrl, long nrh, long ncl, long nch) {
  const long rows = nrh - nrl + 1, cols = nch - ncl + 1;
  T** m = Block<T*>(rows, "allocation failure 1 in matrix()") - nrl;
  T* block;
  try {
    block = Block<T>(rows * cols, "allocation failure 2 in matrix()");
  } catch (...) {
    std::free(m + nrl);
    throw;
  }
  m[nrl] = block - ncl;
  for (long i = nrl + 1; i <= nrh; ++i) m[i] = m[i - 1] + cols;
  return m;
}

template <class T>
void FreeMatrix(T** m, long nrl, long ncl) {
  if (!m) return;
  // The element block is found through the table, so it goes first; m[nrl] must still point at the
  // first row.
  std::free(m[nrl] + ncl);
  std::free(m + nrl);
}
}  // namespace

float* vector(long nl, long nh) { return Vector<float>(nl, nh, "allocation failure in vector()"); }
int* ivector(long nl, long nh) { return Vector<int>(nl, nh, "allocation failure in ivector()"); }
unsigned char* cvector(long nl, long nh) { return Vector<unsigned char>(nl, nh, "allocation failure in cvector()"); }
unsigned long* lvector(long nl, long nh) { return Vector<unsigned long>(nl, nh, "allocation failure in lvector()"); }
double* dvector(long nl, long nh) { return Vector<double>(nl, nh, "allocation failure in dvector()"); }
void free_vector(float* v, long nl, long) { FreeVector(v, nl); }
void free_ivector(int* v, long nl, long) { FreeVector(v, nl); }
void free_cvector(unsigned char* v, long nl, long) { FreeVector(v, nl); }
void free_lvector(unsigned long* v, long nl, long) { FreeVector(v, nl); }
void free_dvector(double* v, long nl, long) { FreeVector(v, nl); }

float** matrix(long nrl, long nrh, long ncl, long nch) { return Matrix<float>(nrl, nrh, ncl, nch); }
double** dmatrix(long nrl, long nrh, long ncl, long nch) { return Matrix<double>(nrl, nrh, ncl, nch); }
int** imatrix(long nrl, long nrh, long ncl, long nch) { return Matrix<int>(nrl, nrh, ncl, nch); }
void free_matrix(float** m, long nrl, long, long ncl, long) { FreeMatrix(m, nrl, ncl); }
void free_dmatrix(double** m, long nrl, long, long ncl, long) { FreeMatrix(m, nrl, ncl); }
void free_imatrix(int** m, long nrl, long, long ncl, long) { FreeMatrix(m, nrl, ncl); }

float** submatrix(float** a, long oldrl, long oldrh, long oldcl, long, long newrl, long newcl) {
  const long rows = oldrh - oldrl + 1;
  float** m = Block<float*>(rows, "allocation failure in submatrix()") - newrl;
  // Rows alias a, with no copy, so a must outlive m. With oldcl 3 and newcl 1, m[j][1] is a[i][3].
  for (long i = oldrl, j = newrl; i <= oldrh; ++i, ++j) m[j] = a[i] + oldcl - newcl;
  return m;
}
void free_submatrix(float** b, long nrl, long, long, long) { FreeVector(b, nrl); }

float** convert_matrix(float* a, long nrl, long nrh, long ncl, long nch) {
  const long rows = nrh - nrl + 1, cols = nch - ncl + 1;
  float** m = Block<float*>(rows, "allocation failure in convert_matrix()") - nrl;
  m[nrl] = a - ncl;
  for (long i = 1, j = nrl + 1; i < rows; ++i, ++j) m[j] = m[j - 1] + cols;
  return m;
}
void free_convert_matrix(float** b, long nrl, long, long, long) { FreeVector(b, nrl); }

float*** f3tensor(long nrl, long nrh, long ncl, long nch, long ndl, long ndh) {
  const long nrow = nrh - nrl + 1, ncol = nch - ncl + 1, ndep = ndh - ndl + 1;
  float*** t = Block<float**>(nrow, "allocation failure 1 in f3tensor()") - nrl;
  float** rows;
  float* block;
  try {
    rows = Block<float*>(nrow * ncol, "allocation failure 2 in f3tensor()");
  } catch (...) {
    std::free(t + nrl);
    throw;
  }
  try {
    block = Block<float>(nrow * ncol * ndep, "allocation failure 3 in f3tensor()");
  } catch (...) {
    std::free(rows);
    std::free(t + nrl);
    throw;
  }
  t[nrl] = rows - ncl;
  t[nrl][ncl] = block - ndl;
  for (long j = ncl + 1; j <= nch; ++j) t[nrl][j] = t[nrl][j - 1] + ndep;
  for (long i = nrl + 1; i <= nrh; ++i) {
    t[i] = t[i - 1] + ncol;
    // For bounds 1..2, 1..3, 1..4 this step is 12 floats, and t[2][3][4] is element 12 + 8 + 3 =
    // 23, the last of 24 counted from 0.
    t[i][ncl] = t[i - 1][ncl] + ncol * ndep;
    for (long j = ncl + 1; j <= nch; ++j) t[i][j] = t[i][j - 1] + ndep;
  }
  return t;
}
void free_f3tensor(float*** t, long nrl, long, long ncl, long, long ndl, long) {
  if (!t) return;
  std::free(t[nrl][ncl] + ndl);
  std::free(t[nrl] + ncl);
  std::free(t + nrl);
}

// ---- linear algebra -------------------------------------------------------------------

void gaussj(double** a, int n, double** b, int m) {
  int* indxc = ivector(1, n);
  int* indxr = ivector(1, n);
  // ipiv[k] is 1 once column k has held a pivot; such rows and columns leave the search.
  int* ipiv = ivector(1, n);
  auto release = [&] {
    free_ivector(ipiv, 1, n);
    free_ivector(indxr, 1, n);
    free_ivector(indxc, 1, n);
  };
  for (int j = 1; j <= n; ++j) ipiv[j] = 0;
  for (int i = 1; i <= n; ++i) {
    double big = 0.0;
    int irow = 0, icol = 0;
    for (int j = 1; j <= n; ++j) {
      if (ipiv[j] == 1) continue;
      for (int k = 1; k <= n; ++k) {
        if (ipiv[k] == 0) {
          if (std::fabs(a[j][k]) >= big) {  // ties: the later element wins
            big = std::fabs(a[j][k]);
            irow = j;
            icol = k;
          }
        } else if (ipiv[k] > 1) {
          NR_ERROR = 1;  // a column chosen as pivot twice
          release();
          return;
        }
      }
    }
    // Indices start at 1, so 0 means that nothing compared as >= big. A zero would have passed, so
    // the entries left were NaN.
    if (icol == 0) {
      NR_ERROR = 1;
      release();
      return;
    }
    ++ipiv[icol];
    if (irow != icol) {
      for (int l = 1; l <= n; ++l) std::swap(a[irow][l], a[icol][l]);
      for (int l = 1; l <= m; ++l) std::swap(b[irow][l], b[icol][l]);
    }
    indxr[i] = irow;
    indxc[i] = icol;
    if (a[icol][icol] == 0.0) {
      NR_ERROR = 1;  // singular
      release();
      return;
    }
    const double pivinv = 1.0 / a[icol][icol];
    // The inverse is built in place: the pivot's column, which would turn into a unit column,
    // takes the inverse's column instead. For n = 1 and a = 4, 1 * 0.25 leaves 0.25.
    a[icol][icol] = 1.0;
    for (int l = 1; l <= n; ++l) a[icol][l] *= pivinv;
    for (int l = 1; l <= m; ++l) b[icol][l] *= pivinv;
    for (int ll = 1; ll <= n; ++ll) {
      if (ll == icol) continue;
      const double dum = a[ll][icol];
      a[ll][icol] = 0.0;
      for (int l = 1; l <= n; ++l) a[ll][l] -= a[icol][l] * dum;
      for (int l = 1; l <= m; ++l) b[ll][l] -= b[icol][l] * dum;
    }
  }
  // Rows swapped in a come out as swapped columns of its inverse, undone last swap first; b needs
  // nothing. For rows (0, 2) and (4, 0) the elimination leaves (0.25, 0) and (0, 0.5), and
  // exchanging columns 1 and 2 gives the inverse (0, 0.25) and (0.5, 0).
  for (int l = n; l >= 1; --l)
    if (indxr[l] != indxc[l])
      for (int k = 1; k <= n; ++k) std::swap(a[k][indxr[l]], a[k][indxc[l]]);
  release();
}

void covsrt(double** covar, int ma, int* ia, int mfit) {
  for (int i = mfit + 1; i <= ma; ++i)
    for (int j = 1; j <= i; ++j) covar[i][j] = covar[j][i] = 0.0;
  int k = mfit;
  // Going down keeps k <= j, so entries still waiting in the block are not overwritten. With ia =
  // 1, 0, 1 the second row and column move to the third, and the second is left zero. mfit must be
  // the number of non-zero flags.
  for (int j = ma; j >= 1; --j) {
    if (!ia[j]) continue;
    for (int i = 1; i <= ma; ++i) std::swap(covar[i][k], covar[i][j]);
    for (int i = 1; i <= ma; ++i) std::swap(covar[k][i], covar[j][i]);
    --k;
  }
}

// ---- curvature matrix and gradient ----------------------------------------------------

// The flags name the fitted parameters: they are the list of the fitted ones in order.
void mrqcof(double* x, double* y, double* sig, int ndata, double* a, int* ia, int ma, double** alpha, double* beta,
            double* chisq, NRModelFunction funcs) {
  std::vector<int> lista(1);  // indexed from 1
  for (int j = 1; j <= ma; ++j)
    if (ia[j]) lista.push_back(j);
  mrqcof(x, y, sig, ndata, a, ma, lista.data(), static_cast<int>(lista.size()) - 1, alpha, beta, chisq, funcs);
}

void mrqcof(double* x, double* y, double* sig, int ndata, double* a, int ma, int* lista, int mfit, double** alpha,
            double* beta, double* chisq, NRModelFunction funcs) {
  double* dyda = dvector(1, ma);
  for (int j = 1; j <= mfit; ++j) {
    for (int k = 1; k <= j; ++k) alpha[j][k] = 0.0;
    beta[j] = 0.0;
  }
  *chisq = 0.0;
  for (int i = 1; i <= ndata; ++i) {
    double ymod = 0.0;
    funcs(x[i], a, &ymod, dyda, ma);
    // sig[i] must be non-zero. For y 5, model 3, sig 2 and derivative 3, sig2i is 0.25, wt 0.75,
    // and the point adds 2.25 to alpha, 1.5 to beta and 1 to chi-square.
    const double sig2i = 1.0 / (sig[i] * sig[i]);
    const double dy = y[i] - ymod;
    for (int j = 1; j <= mfit; ++j) {
      const double wt = dyda[lista[j]] * sig2i;
      for (int k = 1; k <= j; ++k) alpha[j][k] += wt * dyda[lista[k]];
      beta[j] += dy * wt;
    }
    *chisq += dy * dy * sig2i;
  }
  for (int j = 2; j <= mfit; ++j)
    for (int k = 1; k < j; ++k) alpha[k][j] = alpha[j][k];
  free_dvector(dyda, 1, ma);
}

// ---- Levenberg-Marquardt steps ----------------------------------------------------------

namespace {
// Work state of one fit, from the first call (lambda < 0) to the final one (lambda = 0).
struct FitState {
  int mfit = 0;
  int ma = 0;
  double ochisq = 0.0;
  double* atry = nullptr;
  double* beta = nullptr;
  double* da = nullptr;
  double** oneda = nullptr;

  void allocate(int parameters, int fitted) {
    // Frees what an abandoned fit left behind, and leaves null pointers should an allocation below
    // throw.
    release();
    ma = parameters;
    mfit = fitted;
    atry = dvector(1, ma);
    beta = dvector(1, ma);
    da = dvector(1, ma);
    oneda = dmatrix(1, mfit > 0 ? mfit : 1, 1, 1);
  }
  void release() {
    if (oneda) free_dmatrix(oneda, 1, mfit > 0 ? mfit : 1, 1, 1);
    if (da) free_dvector(da, 1, ma);
    if (beta) free_dvector(beta, 1, ma);
    if (atry) free_dvector(atry, 1, ma);
    atry = beta = da = nullptr;
    oneda = nullptr;
  }
  ~FitState() { release(); }
};

// Separate states let a flag fit and a list fit overlap in one thread; two fits of the same
// variant cannot.
thread_local FitState gFlagFit;
thread_local FitState gListFit;

// Solves the damped normal equations into s.da; covar receives the inverse.
void Solve(FitState& s, double** covar, double** alpha, double lambda) {
  for (int j = 1; j <= s.mfit; ++j) {
    for (int k = 1; k <= s.mfit; ++k) covar[j][k] = alpha[j][k];
    // Only the copy is damped, so a rejected step can be solved again from alpha with a larger
    // lambda. Diagonal 2 with lambda 0.001 becomes 2.002; with lambda 0 the result is the plain
    // inverse.
    covar[j][j] = alpha[j][j] * (1.0 + lambda);
    s.oneda[j][1] = s.beta[j];
  }
  gaussj(covar, s.mfit, s.oneda, 1);
  for (int j = 1; j <= s.mfit; ++j) s.da[j] = s.oneda[j][1];
}

// Accepts or rejects the trial step (the trial curvature and gradient are in covar, da).
void Judge(FitState& s, double* a, double** covar, double** alpha, double* chisq, double* alamda) {
  // An equal or NaN chi-square counts as a rejection: a, alpha and beta stay, and lambda goes from
  // 0.001 to 0.01. Acceptance takes it to 0.0001.
  if (*chisq < s.ochisq) {
    *alamda *= 0.1;
    s.ochisq = *chisq;
    for (int j = 1; j <= s.mfit; ++j) {
      for (int k = 1; k <= s.mfit; ++k) alpha[j][k] = covar[j][k];
      s.beta[j] = s.da[j];
    }
    for (int l = 1; l <= s.ma; ++l) a[l] = s.atry[l];
  } else {
    *alamda *= 10.0;
    *chisq = s.ochisq;
  }
}
}  // namespace

void mrqmin(double* x, double* y, double* sig, int ndata, double* a, int* ia, int ma, double** covar,
            double** alpha, double* chisq, NRModelFunction funcs, double* alamda) {
  FitState& s = gFlagFit;
  if (*alamda < 0.0) {
    int mfit = 0;
    for (int j = 1; j <= ma; ++j)
      if (ia[j]) ++mfit;
    s.allocate(ma, mfit);
    *alamda = 0.001;
    mrqcof(x, y, sig, ndata, a, ia, ma, alpha, s.beta, chisq, funcs);
    s.ochisq = *chisq;
    // Held parameters are copied here only; later calls overwrite just the fitted entries.
    for (int j = 1; j <= ma; ++j) s.atry[j] = a[j];
  }
  Solve(s, covar, alpha, *alamda);
  if (*alamda == 0.0) {
    covsrt(covar, ma, ia, s.mfit);
    s.release();
    return;
  }
  // da is packed: with ia = 1, 0, 1 its second entry goes to a[3].
  for (int j = 0, l = 1; l <= ma; ++l)
    if (ia[l]) s.atry[l] = a[l] + s.da[++j];
  // The step has been used, so covar and da can take the trial's curvature and gradient for Judge.
  mrqcof(x, y, sig, ndata, s.atry, ia, ma, covar, s.da, chisq, funcs);
  Judge(s, a, covar, alpha, chisq, alamda);
}

void mrqmin(double* x, double* y, double* sig, int ndata, double* a, int ma, int* lista, int mfit, double** covar,
            double** alpha, double* chisq, NRModelFunction funcs, double* alamda) {
  NR_ERROR = 0;
  FitState& s = gListFit;
  if (*alamda < 0.0) {
    s.allocate(ma, mfit);
    // lista needs room for ma entries. For ma = 4 and lista 3, 1 the missing 2 and 4 are appended
    // and kk ends at 5; with 3, 7 three are missing, kk ends at 6 and the check after the loop
    // fails.
    int kk = mfit + 1;
    for (int j = 1; j <= ma; ++j) {
      int hits = 0;
      for (int k = 1; k <= mfit; ++k)
        if (lista[k] == j) ++hits;
      if (hits == 0) {
        if (kk <= ma) lista[kk] = j;
        ++kk;
      } else if (hits > 1) {
        Report("Bad LISTA permutation in MRQMIN-1");
        NR_ERROR = 1;
        s.release();
        return;
      }
    }
    if (kk != ma + 1) {
      Report("Bad LISTA permutation in MRQMIN-2");
      NR_ERROR = 1;
      s.release();
      return;
    }
    *alamda = 0.001;
    mrqcof(x, y, sig, ndata, a, ma, lista, mfit, alpha, s.beta, chisq, funcs);
    s.ochisq = *chisq;
  }
  Solve(s, covar, alpha, *alamda);
  // After a singular system the parameters are unchanged and the work state stays allocated until
  // the next setup or the thread's end.
  if (NR_ERROR) return;
  if (*alamda == 0.0) {
    // Into parameter order: entry (lista[i], lista[j]) = covariance of fitted i and j.
    double** block = dmatrix(1, mfit > 0 ? mfit : 1, 1, mfit > 0 ? mfit : 1);
    // Copied out first, as writing in place could overwrite entries not yet moved: with lista 2,
    // 1, entry (1, 1) lands on (2, 2).
    for (int i = 1; i <= mfit; ++i)
      for (int j = 1; j <= mfit; ++j) block[i][j] = covar[i][j];
    for (int i = 1; i <= ma; ++i)
      for (int j = 1; j <= ma; ++j) covar[i][j] = 0.0;
    for (int i = 1; i <= mfit; ++i)
      for (int j = 1; j <= mfit; ++j) covar[lista[i]][lista[j]] = block[i][j];
    free_dmatrix(block, 1, mfit > 0 ? mfit : 1, 1, mfit > 0 ? mfit : 1);
    s.release();
    return;
  }
  for (int j = 1; j <= ma; ++j) s.atry[j] = a[j];
  for (int j = 1; j <= mfit; ++j) s.atry[lista[j]] = a[lista[j]] + s.da[j];
  mrqcof(x, y, sig, ndata, s.atry, ma, lista, mfit, covar, s.da, chisq, funcs);
  Judge(s, a, covar, alpha, chisq, alamda);
}
