#pragma once
// TRecipLattice: a crystal's reciprocal lattice with its pattern. Minimal shell:
// the crystal owns one through TCrystal::recipLattice and deletes it through
// this virtual destructor; the diffraction simulation completes the class.

class TRecipLattice {
 public:
  TRecipLattice() = default;
  TRecipLattice(const TRecipLattice&) = delete;
  TRecipLattice& operator=(const TRecipLattice&) = delete;
  virtual ~TRecipLattice() = default;
};
