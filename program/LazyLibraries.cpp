// FFTW and GLU on first use. Only transforms and the OpenGL views call them, so
// the executable does not name them as needed libraries: these forwarders,
// linked into the executable itself, open each library the first time one of
// its functions is called and pass the call on. They are hidden, so nothing
// loaded later binds to them instead of the library.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#pragma GCC visibility push(hidden)
#include <GL/glu.h>
#include <fftw3.h>
#pragma GCC visibility pop

namespace {

// Ends the program, because the forwarders keep the libraries' own signatures, which leave no room
// to report an absent library or function. The text is flushed first, since abort() need not flush
// open streams.
[[noreturn]] void Fail(const char* library, const char* what) {
  std::fprintf(stderr, "Quarvel cannot use %s: %s\n", library, what);
  std::fflush(stderr);
  std::abort();
}

void* Open(const char* library) {
  // RTLD_NOW resolves what the library needs at once, so an incomplete one fails here with a
  // reason rather than in the middle of a later call. RTLD_LOCAL keeps its symbols out of the
  // lookup of libraries loaded afterwards. The handle is never closed, as the forwarders keep
  // pointers into the library.
  void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
  if (!handle) Fail(library, dlerror());
  return handle;
}

void* Fftw() {
  // The lambda runs once, on the first FFTW call; a thread arriving meanwhile waits for it. So the
  // version is checked before any function is looked up for a forwarder.
  static void* const handle = [] {
    void* h = Open(QUARVEL_FFTW_LIBRARY);
    // The version text the program carries must be the library's own: the
    // wisdom files are sealed with it.
    const auto* version = static_cast<const char*>(dlsym(h, "fftwf_version"));
    // The whole text is compared, so a library that differs only in a suffix is refused too. The
    // macro has to be a string literal: it is joined to the message here and initialises
    // fftwf_version below.
    if (!version || std::strcmp(version, QUARVEL_FFTW_VERSION) != 0)
      Fail(QUARVEL_FFTW_LIBRARY, "it is not the FFTW build the program was made with (" QUARVEL_FFTW_VERSION ")");
    return h;
  }();
  return handle;
}

void* Glu() {
  static void* const handle = Open(QUARVEL_GLU_LIBRARY);
  return handle;
}

// Searches the opened library and what it depends on, not the executable, so it finds the real
// function and not the forwarder of the same name, which would call itself without end. A missing
// name ends the program when that function is first called, not when the library opens.
template <class F>
F Symbol(void* library, const char* libraryName, const char* name) {
  void* found = dlsym(library, name);
  if (!found) Fail(libraryName, name);
  return reinterpret_cast<F>(found);
}

}  // namespace

// PARAMS and ARGS bring their own parentheses, so their commas do not split the macro's arguments.
// FFTW(void, fftwf_free, (void* p), (p)) becomes a function that looks up "fftwf_free" on its
// first call, keeps the pointer with the type the header declares, and ends in return real(p).
// Returning a void call is valid C++, so one form serves every return type.
#define QUARVEL_FORWARD(OPEN, LIB, RET, NAME, PARAMS, ARGS)                                   \
  RET NAME PARAMS {                                                                          \
    static const auto real = Symbol<decltype(&NAME)>(OPEN(), LIB, #NAME);                    \
    return real ARGS;                                                                        \
  }
#define FFTW(RET, NAME, PARAMS, ARGS) QUARVEL_FORWARD(Fftw, QUARVEL_FFTW_LIBRARY, RET, NAME, PARAMS, ARGS)
#define GLU(RET, NAME, PARAMS, ARGS) QUARVEL_FORWARD(Glu, QUARVEL_GLU_LIBRARY, RET, NAME, PARAMS, ARGS)

extern "C" {

// Read by the wisdom files' seal before any transform may have run; checked
// against the library when it opens.
const char fftwf_version[] = QUARVEL_FFTW_VERSION;

// ARGS must name the parameters in the order of PARAMS: swapping two of the same type, such as in
// and out, would still compile and pass them the wrong way round.
FFTW(int, fftwf_alignment_of, (float* p), (p))
FFTW(fftwf_complex*, fftwf_alloc_complex, (size_t n), (n))
FFTW(void, fftwf_free, (void* p), (p))
FFTW(void, fftwf_destroy_plan, (fftwf_plan p), (p))
FFTW(void, fftwf_execute, (const fftwf_plan p), (p))
FFTW(void, fftwf_execute_dft, (const fftwf_plan p, fftwf_complex* in, fftwf_complex* out), (p, in, out))
FFTW(void, fftwf_execute_dft_c2r, (const fftwf_plan p, fftwf_complex* in, float* out), (p, in, out))
FFTW(void, fftwf_execute_dft_r2c, (const fftwf_plan p, float* in, fftwf_complex* out), (p, in, out))
FFTW(void, fftwf_execute_split_dft, (const fftwf_plan p, float* ri, float* ii, float* ro, float* io),
     (p, ri, ii, ro, io))
FFTW(char*, fftwf_export_wisdom_to_string, (void), ())
FFTW(void, fftwf_forget_wisdom, (void), ())
FFTW(int, fftwf_import_wisdom_from_string, (const char* input), (input))
FFTW(void, fftwf_set_timelimit, (double seconds), (seconds))
FFTW(fftwf_plan, fftwf_plan_dft_1d, (int n, fftwf_complex* in, fftwf_complex* out, int sign, unsigned flags),
     (n, in, out, sign, flags))
FFTW(fftwf_plan, fftwf_plan_dft_2d,
     (int n0, int n1, fftwf_complex* in, fftwf_complex* out, int sign, unsigned flags),
     (n0, n1, in, out, sign, flags))
FFTW(fftwf_plan, fftwf_plan_dft_3d,
     (int n0, int n1, int n2, fftwf_complex* in, fftwf_complex* out, int sign, unsigned flags),
     (n0, n1, n2, in, out, sign, flags))
FFTW(fftwf_plan, fftwf_plan_dft_c2r_2d, (int n0, int n1, fftwf_complex* in, float* out, unsigned flags),
     (n0, n1, in, out, flags))
FFTW(fftwf_plan, fftwf_plan_dft_r2c_2d, (int n0, int n1, float* in, fftwf_complex* out, unsigned flags),
     (n0, n1, in, out, flags))
FFTW(fftwf_plan, fftwf_plan_guru_split_dft,
     (int rank, const fftwf_iodim* dims, int howmanyRank, const fftwf_iodim* howmanyDims, float* ri, float* ii,
      float* ro, float* io, unsigned flags),
     (rank, dims, howmanyRank, howmanyDims, ri, ii, ro, io, flags))
FFTW(fftwf_plan, fftwf_plan_many_dft,
     (int rank, const int* n, int howmany, fftwf_complex* in, const int* inembed, int istride, int idist,
      fftwf_complex* out, const int* onembed, int ostride, int odist, int sign, unsigned flags),
     (rank, n, howmany, in, inembed, istride, idist, out, onembed, ostride, odist, sign, flags))
FFTW(fftwf_plan, fftwf_plan_many_dft_c2r,
     (int rank, const int* n, int howmany, fftwf_complex* in, const int* inembed, int istride, int idist, float* out,
      const int* onembed, int ostride, int odist, unsigned flags),
     (rank, n, howmany, in, inembed, istride, idist, out, onembed, ostride, odist, flags))
FFTW(fftwf_plan, fftwf_plan_many_dft_r2c,
     (int rank, const int* n, int howmany, float* in, const int* inembed, int istride, int idist,
      fftwf_complex* out, const int* onembed, int ostride, int odist, unsigned flags),
     (rank, n, howmany, in, inembed, istride, idist, out, onembed, ostride, odist, flags))

GLU(void, gluCylinder, (GLUquadric* quad, GLdouble base, GLdouble top, GLdouble height, GLint slices, GLint stacks),
    (quad, base, top, height, slices, stacks))
GLU(void, gluDeleteQuadric, (GLUquadric* quad), (quad))
GLU(GLUquadric*, gluNewQuadric, (void), ())
GLU(void, gluQuadricDrawStyle, (GLUquadric* quad, GLenum draw), (quad, draw))
GLU(void, gluQuadricNormals, (GLUquadric* quad, GLenum normal), (quad, normal))
GLU(void, gluQuadricTexture, (GLUquadric* quad, GLboolean texture), (quad, texture))
GLU(void, gluSphere, (GLUquadric* quad, GLdouble radius, GLint slices, GLint stacks), (quad, radius, slices, stacks))

}  // extern "C"
