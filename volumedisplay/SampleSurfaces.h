#pragma once
// The eight demonstration fields of the sample-surface view, on the unit cube
// (0.5 the centre): a potential of charges on a dodecahedron, a toroidal
// surface, a double torus, two Chmutov surfaces, a Klein bottle, a hydrogen
// superposition state and a Minkowski light cone; with their targets and
// titles, and the hydrogen-like radial and angular functions. GL-free.

#include <complex>

// Level set k (1..8) at (x, y, z); NaN for other k.
float SampleField(int k, float x, float y, float z);
// The iso value the level set is drawn at.
float SampleTarget(int k);
// The level set's title (empty for other k).
const char* SampleTitle(int k);

// n! in double: exact to 22!, never wrapping.
double fac(unsigned int n);
// The hydrogen-like radial function; NaN where it leaves the double range.
float R(unsigned int n, unsigned int l, float r);
std::complex<float> Psi(unsigned int n, int l, int m, float r, float theta, float phi);

// The dodecahedron of level set 1 (edge 0.23, centred on the origin).
extern const float kDodecahedronVertex[20][3];
extern const int kDodecahedronFace[12][5];
