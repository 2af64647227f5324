#pragma once
// Non-linear least-squares fit by the Levenberg-Marquardt method (double precision),
// after the published routines mrqmin, mrqcof, gaussj and covsrt, with the index-range
// vector and matrix allocators they use.
//
// Indexing: every vector and matrix runs from its lower to its upper bound given at
// allocation (normally 1..n); p[lower] is the first element. Fit data are 1-based.
//
// Model: funcs(x, a, &y, dyda, M) stores y(x; a) and dy/da_k (k = 1..M).
//
// Driving a fit: call mrqmin once with lambda < 0 (sets it up, lambda becomes 0.001),
// again while the fit is not converged, and once with lambda = 0 for the covariance
// matrix (which also releases the work state). Each thread has its own work state.
//
// Failures: NR_ERROR becomes 1 after a singular system (gaussj), an inconsistent
// parameter list (list variant; the message goes to the log) or an allocation failure.
// An allocation failure calls nrerror, which throws its text as a const char* (the
// program's convention for failures); nothing ends the process.

using NRModelFunction = void (*)(double x, double* a, double* y, double* dyda, int ma);

extern long NR_ERROR;

// Flag variant: ia[1..ma] non-zero for the fitted parameters.
void mrqmin(double* x, double* y, double* sig, int ndata, double* a, int* ia, int ma, double** covar,
            double** alpha, double* chisq, NRModelFunction funcs, double* alamda);
// List variant: lista[1..mfit] name the fitted parameters; the rest is filled in.
void mrqmin(double* x, double* y, double* sig, int ndata, double* a, int ma, int* lista, int mfit, double** covar,
            double** alpha, double* chisq, NRModelFunction funcs, double* alamda);

void mrqcof(double* x, double* y, double* sig, int ndata, double* a, int* ia, int ma, double** alpha, double* beta,
            double* chisq, NRModelFunction funcs);
void mrqcof(double* x, double* y, double* sig, int ndata, double* a, int ma, int* lista, int mfit, double** alpha,
            double* beta, double* chisq, NRModelFunction funcs);

// Gauss-Jordan elimination with full pivoting: a[1..n][1..n] becomes its inverse and
// b[1..n][1..m] the solutions. Singular: NR_ERROR = 1, matrices left partly reduced.
void gaussj(double** a, int n, double** b, int m);
// Spreads the mfit x mfit covariance block over ma x ma in parameter order.
void covsrt(double** covar, int ma, int* ia, int mfit);

// Throws text (const char*) after setting NR_ERROR.
[[noreturn]] void nrerror(const char* text);

float* vector(long nl, long nh);
int* ivector(long nl, long nh);
unsigned char* cvector(long nl, long nh);
unsigned long* lvector(long nl, long nh);
double* dvector(long nl, long nh);
float** matrix(long nrl, long nrh, long ncl, long nch);
double** dmatrix(long nrl, long nrh, long ncl, long nch);
int** imatrix(long nrl, long nrh, long ncl, long nch);
float** submatrix(float** a, long oldrl, long oldrh, long oldcl, long oldch, long newrl, long newcl);
float** convert_matrix(float* a, long nrl, long nrh, long ncl, long nch);
float*** f3tensor(long nrl, long nrh, long ncl, long nch, long ndl, long ndh);

void free_vector(float* v, long nl, long nh);
void free_ivector(int* v, long nl, long nh);
void free_cvector(unsigned char* v, long nl, long nh);
void free_lvector(unsigned long* v, long nl, long nh);
void free_dvector(double* v, long nl, long nh);
void free_matrix(float** m, long nrl, long nrh, long ncl, long nch);
void free_dmatrix(double** m, long nrl, long nrh, long ncl, long nch);
void free_imatrix(int** m, long nrl, long nrh, long ncl, long nch);
void free_submatrix(float** b, long nrl, long nrh, long ncl, long nch);
void free_convert_matrix(float** b, long nrl, long nrh, long ncl, long nch);
void free_f3tensor(float*** t, long nrl, long nrh, long ncl, long nch, long ndl, long ndh);
