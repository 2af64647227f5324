#pragma once
// Complex scalar of two floats, real part first (the element layout of complex arrays).

struct Cmplx {
  float re;
  float im;
};
