#pragma once
// While a window is being made, Qt's resize events each ask the crystal for a
// new projection of every atom. Held, those asks are only noted, and the atoms
// are projected once when the last hold on the crystal ends, for the size the
// view settled at. GUI thread only.

class TCrystal;

class TViewProjectionHold {
 public:
  explicit TViewProjectionHold(TCrystal* crystal);
  ~TViewProjectionHold();
  TViewProjectionHold(const TViewProjectionHold&) = delete;
  TViewProjectionHold& operator=(const TViewProjectionHold&) = delete;

  // True (and the ask noted) when the crystal's projection is held.
  static bool Defers(const TCrystal* crystal);
  // Projections of a crystal's atoms made so far in this process (tests count them).
  static long ProjectionsMade();

 private:
  TCrystal* crystal_;
};
