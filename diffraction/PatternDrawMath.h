#pragma once
// Pattern-plane arithmetic shared by the painting, the pattern image, the line
// drawing, picking and the double-diffraction overlay. Pattern coordinates are in
// 1/A with x right and y up; window pixels have y down.

#include "core/PlaneGeometry.h"

// The chord that the line a x + b y = c cuts from the circle of radius `radius`
// about the origin. A line with |b| <= flatEps counts as vertical and runs from
// -y to +y; any other runs from its smaller to its larger x. False when the line
// misses the circle (or |a| and |b| are both at most flatEps for a vertical one).
// `minDiscriminant` is the least discriminant that still counts as a crossing.
bool LineChordInCircle(double a, double b, double c, double radius, double flatEps, double minDiscriminant,
                       Segment2D& chord);

// Excitation error of a convergent-beam disc of radius rho about the projected
// point q (pattern-plane distance) at height z above the zero layer: 0 when the
// disc's inner and outer edges lie on opposite sides of the Ewald sphere, else
// the smaller of the two edge errors.
double DiscExcitationError(double wavelength, double q, double rho, double z);

// Attenuation of a spot by its excitation error s: 1 on the sphere, 1/4 at s = smax.
double SpotAttenuation(double s, double smax);

// The potential that a spot of the base size is drawn for. The least drawn
// potential when it is positive; else a thousandth of the largest potential of
// the table (or 0.1 V when that is unknown), so that a least potential of 0
// gives finite spots.
double SpotSizeReference(double minPotential, double maxPotential);

// Radius in pixels of a spot of potential v: sqrt(v x sizeFactor x 4 / reference),
// times the magnification unless the spot size is locked.
double SpotRadius(double v, double sizeFactor, double minPotential, double maxPotential, double magnification,
                  bool lockSize);

// Grey level (0..65535) of a strength: growing with it on black, falling on white.
float GrayLevel(double strength, double maxStrength, bool whiteOnBlack);

// Label point size of a drawing at this magnification: inear(magnification x base)
// kept within [5, 18]; the line labels use 5 when the rounded value is below base.
int SpotLabelSize(double magnification);
int LineLabelSize(double magnification);

// Value label of a reflection: "%.2f" of the potential when asked for, else of
// |g| (reciprocal units) or 1/|g| (real units; empty at g = 0). Empty without either.
void ReflectionValueText(char* out, int size, double vg, double g, bool potential, bool dSpacings,
                         bool reciprocalUnits);

// Where an index label of width tw starts (left end of the baseline) for a spot of
// radius r at (px, py) with label size t: 0 above, 1 below, 3 right, else left.
QPoint SpotLabelOrigin(int position, int px, int py, int r, int tw, int t);
