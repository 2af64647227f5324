#pragma once
// A small immediate-mode plotting layer over QPainter in the manner of the old
// plotting libraries: declare the pixel size of the surface, place a viewport on
// it in normalised device coordinates (NDC, 0..1, y up), declare the world
// rectangle of the data, then draw axes with automatic ticks and labels, titles,
// legends, curves with markers, circles and lines. One process-wide state holds
// the mapping; every graph paint sets it anew, and whatever draws afterwards in
// world or NDC units uses the last plot's mapping. GUI thread only.
//
//   world -> NDC:  nx = a*x + b, ny = c*y + d
//   NDC -> pixels: px = inear(nx*(W-1)), py = H - inear(ny*(H-1))
//   pixels -> NDC: nx = px/(W-1), ny = py/(H-1)   (no flip: kept as it always was)

#include <string>

#include "app/GraphWindowProperties.h"
#include "core/RGBColor.h"

class QPainter;

typedef int GraphStyle;  // the drawing modes of GraphWindowProperties::drawMode
enum TextJustType : int { kJustLeft = 0, kJustCentre = 1, kJustRight = 2 };

// printf into a string of any length (numbers in the C locale the program runs in).
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

struct PlotRect {
  float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
};

struct PlotState {
  PlotRect world;   // shown in the viewport
  PlotRect window;  // recorded by set_window and graph2d; nothing reads it
  PlotRect view;    // the viewport in NDC
  float a_wrld_ndc = 0, b_wrld_ndc = 0, c_wrld_ndc = 0, d_wrld_ndc = 0;
  short displayWidth = 0, displayHeight = 0;
  float _xpos = 0, _ypos = 0;  // current position in pixels: where text goes
  short INSTRUCT = 0;
  char INSTRUCTION_SYMBOL = 0;
  short SHIFT = 0;
  short SHIFT_SYMBOL = 0;
  char MARKER_SYMBOL = 0;
  float TEXT_SIZE = 1.0f;
};

// The one plotting state of the process.
extern PlotState gPlot;

// Walks of ticks are cut off after this many: no axis of any size needs more.
inline constexpr int kMaxTicksPerAxis = 1000;

// ---- frame and mapping ----
void SetDisplayLimits(short W, short H);
void physor(float x, float y);
void area2d(float w, float h);
void set_world(float xmin, float xmax, float ymin, float ymax);
void set_window(float xmin, float xmax, float ymin, float ymax);
void set_viewport(float xmin, float xmax, float ymin, float ymax);
void set_mapping();
void graph2d(QPainter& p, float xmin, float xmax, float ymin, float ymax, bool gridX, bool gridY);
void axes(QPainter& p, bool gridX, bool gridY);
void drawframe(QPainter& p);
// Draw ticks, labels and the exponent label; give the number of ticks walked.
int ticks_x(QPainter& p, float xmin, float xmax, bool grid);
int ticks_y(QPainter& p, float ymin, float ymax, bool grid);
void label(QPainter& p, float nx, float ny, float value, long orientation);

// The text a number label of the axis (orientation 1 x, else y) gets.
std::string LabelText(float value, long orientation);
// The power of ten an axis's exponent label carries for its larger end, and
// whether it has one (only beyond 10000 or below 0.001).
bool AxisExponent(float lo, float hi, int* power);

// ---- conversions ----
float x_wrld_ndc(float x);
float y_wrld_ndc(float y);
long x_ndc_pdc(float nx);
long y_ndc_pdc(float ny);
long x_abs_pdc(float x);
long y_abs_pdc(float y);
float x_pdc_ndc(long px);
float y_pdc_ndc(long py);

// ---- current position and lines ----
void MoveTo(float x, float y);
void Move(float dx, float dy);
void LineTo(QPainter& p, float x, float y);
void move_pdc(long x, long y);
void move_ndc(float nx, float ny);
void move_abs(float x, float y);
void line_pdc(QPainter& p, long x1, long y1, long x2, long y2);
void line_ndc(QPainter& p, float x1, float y1, float x2, float y2);
void line_abs(QPainter& p, float x1, float y1, float x2, float y2);
void line(QPainter& p, float x1, float y1, float x2, float y2);
void write_pixel(QPainter& p, long x, long y);

// ---- text ----
void drawstring(QPainter& p, const char* text);
void DrawChar(QPainter& p, char c);
void GraphText(QPainter& p, float x, float y, const char* text, TextJustType just);
void write_legend(QPainter& p, float nx, float ny, float size, float unused, const char* text);
void messag(QPainter& p, float nx, float ny, float size, float unused, const char* text);
void xname(QPainter& p, const char* text, float factor);
void yname(QPainter& p, const char* text, float factor);
void headin(QPainter& p, const char* text, float factor);
void eushft(char c);
void instrct(char c);
void decode_instruction(const char** cursor, long* shift, float size, float* newSize);
void TextSize(QPainter& p, int size);
// The places yname and headin centre a title by.
int TitlePlaces(const char* text);

// ---- pens and colours ----
void DoubleLine(QPainter& p);
void thkcrv(QPainter& p);
void nrmcrv(QPainter& p);
void PenSize(QPainter& p, int w, int unused);
void solid(QPainter& p);
void dash(QPainter& p);
void dot(QPainter& p);
void dot_dash(QPainter& p);
void black(QPainter& p);
void gray(QPainter& p);
void lightgray(QPainter& p);
void color(QPainter& p, short which);
void marker(char c);
void on_data();
void off_data();

// ---- curves ----
void curve(QPainter& p, const float* x, const float* y, long n, long labelEvery, GraphStyle style,
           const RGBColorF* colour);
void curve(QPainter& p, const float* x, const float* y, long n, GraphWindowProperties& props);
void circle(QPainter& p, float x, float y, float r, GraphWindowProperties& props);
