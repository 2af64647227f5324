/*
 * Runs the form in which the walls of a nanotube are edited one at a time. Each per-wall value
 * sits in a table indexed by wall, and currentWall picks the entry that the calculate and refresh
 * methods work on, so it has to be set before they are called. An edit of the chiral indices, the
 * angle or the diameter passes through a slot that checks the text, stores the new indices, calls
 * recomputeWall and rewrites the dependent fields. The ready flag turns the slots off while code
 * fills the widgets. On OK, accept copies the entries of the walls in use to the caller.
 */
#include "builders/NanotubeDialog.h"

#include "app/ScreenFit.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <cmath>

#include "core/Numerics.h"
#include "formats/AtomData.h"

namespace {

// kGrapheneLattice in single precision. Its square is the 6.0492005 in UnitRadius, so the two have
// to change together.
constexpr float kA = 2.4595122f;

// Six significant digits, so a number read back from a field, as changedAngle does with the
// diameter, can differ slightly from the table entry.
QString Num(double v) { return QString::number(v, 'g', 6); }

// Text that is no whole number, an empty field included, reads as 0, so each caller decides what 0
// means: changedL ignores it, changedM can store it as m = 0.
int ReadInt(const QString& text) {
  bool ok = false;
  int v = text.trimmed().toInt(&ok);
  return ok ? v : 0;
}
double ReadNumber(const QString& text) {
  bool ok = false;
  double v = text.trimmed().toDouble(&ok);
  return ok ? v : 0.0;
}

// The chiral vector becomes the circumference, so the radius is its length over 2 pi: (10, 0)
// gives 24.595 / 6.283 = 3.914 Angstrom.
float RadiusOf(int n, int m) {
  const double s = double(n) * n + double(n) * m + double(m) * m;
  return float(double(float(std::sqrt(std::max(s, 0.0)) * double(kA))) / (2 * M_PI));
}

// Radius of the unit tube of the chiral ratio h = m / n.
float UnitRadius(double h) { return float(1 / std::sqrt(4 * M_PI * M_PI / ((h * h + h + 1) * 6.0492005))); }

// Smallest j in 1..99 with j h whole; 0 when there is none.
int PrimitiveJ(double h) {
  // For h = 0.5 the search stops at j = 2, so the shortest vector of that ratio is (2, 1). Callers
  // have to handle the result 0 before they multiply by j.
  for (int j = 1; j < 100; ++j)
    if (IsInteger(j * h)) return j;
  return 0;
}

// Solves tan(angle) = sqrt(3) m / (2n + m) for m / n. With x = m / (2n + m) the ratio is 2x / (1 -
// x): 30 degrees gives x = 1/3 and a ratio of 1, that is n = m. Towards 60 degrees x nears 1 and
// the ratio grows without bound.
double RatioOfAngle(double radians) {
  const double x = std::tan(radians) / std::sqrt(3.0);
  return 2 * x / (1 - x);
}

// (10, 5) gives atan(8.66 / 25) = 19.1 degrees. With n and m both 0 the result is NaN, which
// calculateTheta turns into 0.
float AngleOf(int n, int m) {
  return float(std::atan(std::sqrt(3.0) * m / double(2 * n + m)) * 180 / M_PI);
}

QLineEdit* Edit(const char* name, QWidget* parent, int minWidth = 0) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  if (minWidth) e->setMinimumWidth(minWidth);
  QFont f = e->font();
  f.setPointSize(11);
  e->setFont(f);
  return e;
}

QLabel* Label(const char* name, const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  return l;
}

}  // namespace

// Builds the form, copies the record into the tables and computes all 20 walls while ready is
// still false, so that signals raised on the way change nothing. The wall count starts at 1 and
// the wall steps at fixed defaults, whatever the record holds.
TCreateNanotubeDialog::TCreateNanotubeDialog(CarbonNanotubeParameters* rec, QWidget* parent)
    : QDialog(parent), record(rec) {
  setObjectName("TCreateNanotubeDialog");
  setWindowTitle("Create Nanotube");
  resize(426, 431);
  setMinimumSize(374, 343);
  setMaximumSize(600, 600);
  // The fields scroll when the screen is too low for them (a small screen, a
  // desktop scaled by 2); OK and Cancel stay in view below them.
  auto* outer = new QVBoxLayout(this);
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName("scrollArea");
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* body = new QWidget(scroll);
  body->setObjectName("scrollAreaWidgetContents");
  auto* top = new QVBoxLayout(body);
  top->setContentsMargins(0, 0, 0, 0);
  auto* elements = new QGroupBox("Chemical Element", this);
  elements->setObjectName("groupBox_2");
  auto* el = new QHBoxLayout(elements);
  atomName1 = Edit("atomName1", elements, 40);
  atomName2 = Edit("atomName2", elements, 40);
  el->addWidget(Label("label_19", "Sub-Lattice1", elements));
  el->addWidget(atomName1);
  el->addWidget(Label("label_20", "Sub-Lattice2", elements));
  el->addWidget(atomName2);
  top->addWidget(elements);

  auto* params = new QGroupBox("Nanotube parameters", this);
  params->setObjectName("groupBox");
  auto* g = new QGridLayout(params);
  parameterN = Edit("parameterN", params);
  parameterM = Edit("parameterM", params);
  chiralAngle = Edit("chiralAngle", params, 50);
  diameter = Edit("diameter", params, 60);
  wallDiameter = Edit("wallDiameter", params, 50);
  parameterL = Edit("parameterL", params);
  translation = Edit("translation", params);
  rotation = Edit("rotation", params);
  numberOfWalls = Edit("numberOfWalls", params);
  minDistance = Label("minDistance", "", params);
  minDistance->setMinimumWidth(60);
  length = Label("length", "", params);
  length->setMinimumWidth(50);
  for (QLabel* l : {minDistance, length}) {
    QFont f = l->font();
    f.setPointSize(12);
    l->setFont(f);
  }
  diameterIncrement = new QDoubleSpinBox(params);
  diameterIncrement->setObjectName("diameterIncrement");
  options = new QComboBox(params);
  options->setObjectName("options");
  int row = 0;
  g->addWidget(Label("label", "Chiral Vector Ch(n,m)", params), row++, 0, 1, 4);
  g->addWidget(Label("label_2", "n", params), row, 0);
  g->addWidget(parameterN, row, 1);
  g->addWidget(Label("label_3", "m", params), row, 2);
  g->addWidget(parameterM, row, 3);
  g->addWidget(Label("label_10", "Chiral angle:", params), row, 4);
  g->addWidget(chiralAngle, row, 5);
  g->addWidget(Label("label_11", "Degrees", params), row++, 6);
  g->addWidget(Label("label_4", "Base (Min) Diameter", params), row, 0, 1, 3);
  g->addWidget(diameter, row, 3);
  g->addWidget(Label("label_6", "Angstrom", params), row++, 4);
  g->addWidget(Label("label_12", "Wall Radius increment:", params), row, 0, 1, 3);
  g->addWidget(minDistance, row, 3);
  g->addWidget(Label("label_13", "Angstrom", params), row++, 4);
  g->addWidget(Label("label_14", "Adjust Wall Diameter by", params), row, 0, 1, 3);
  g->addWidget(diameterIncrement, row, 3);
  g->addWidget(Label("label_21", " Diameter", params), row, 4);
  g->addWidget(wallDiameter, row, 5);
  g->addWidget(Label("label_22", "A", params), row++, 6);
  g->addWidget(Label("label_7", "Number of repeats along tube axis", params), row, 0, 1, 3);
  g->addWidget(parameterL, row++, 3);
  g->addWidget(Label("label_5", "Total Length of tube", params), row, 0, 1, 3);
  g->addWidget(length, row, 3);
  g->addWidget(Label("label_8", "Angstrom", params), row++, 4);
  g->addWidget(Label("label_15", "Translation", params), row, 0);
  g->addWidget(translation, row, 1);
  g->addWidget(Label("label_17", "A", params), row, 2);
  g->addWidget(Label("label_16", "Rotation", params), row, 3);
  g->addWidget(rotation, row, 4);
  g->addWidget(Label("label_18", "deg.", params), row++, 5);
  g->addWidget(options, row, 0, 1, 3);
  g->addWidget(Label("label_9", "Number of walls", params), row, 3);
  g->addWidget(numberOfWalls, row, 4);
  top->addWidget(params);
  top->addStretch(1);
  scroll->setWidget(body);
  outer->addWidget(scroll, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->setObjectName("buttonBox");
  outer->addWidget(buttons);
  setTabOrder(atomName1, atomName2);
  setTabOrder(atomName2, parameterN);
  setTabOrder(parameterN, parameterM);
  setTabOrder(parameterM, diameter);
  setTabOrder(diameter, chiralAngle);
  setTabOrder(chiralAngle, parameterL);
  setTabOrder(parameterL, numberOfWalls);
  setTabOrder(numberOfWalls, translation);
  setTabOrder(translation, rotation);
  setTabOrder(rotation, options);

  connect(buttons, &QDialogButtonBox::accepted, this, &TCreateNanotubeDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &TCreateNanotubeDialog::reject);
  // textEdited fires for typing but not for setText, so the slots can rewrite each other's fields
  // without calling one another. currentIndexChanged and valueChanged also fire for changes made
  // by code, which is why their slots depend on ready.
  connect(parameterN, &QLineEdit::textEdited, this, &TCreateNanotubeDialog::changedN);
  connect(parameterM, &QLineEdit::textEdited, this, &TCreateNanotubeDialog::changedM);
  connect(parameterL, &QLineEdit::textEdited, this, &TCreateNanotubeDialog::changedL);
  connect(numberOfWalls, &QLineEdit::textEdited, this, &TCreateNanotubeDialog::changedNumWalls);
  connect(chiralAngle, &QLineEdit::textEdited, this, &TCreateNanotubeDialog::changedAngle);
  connect(diameter, &QLineEdit::textEdited, this, &TCreateNanotubeDialog::changedRadius);
  connect(translation, &QLineEdit::textEdited, this, &TCreateNanotubeDialog::changedTranslation);
  connect(rotation, &QLineEdit::textEdited, this, &TCreateNanotubeDialog::changedRotation);
  connect(atomName1, &QLineEdit::textEdited, this, &TCreateNanotubeDialog::subLatticeType1Edited);
  connect(atomName2, &QLineEdit::textEdited, this, &TCreateNanotubeDialog::subLatticeType2Edited);
  connect(options, &QComboBox::currentIndexChanged, this, &TCreateNanotubeDialog::changedOptions);

  for (int w = 0; w < kNanotubeWallTables; ++w) {
    subLatticeType1[w] = record->subLatticeType1[w];
    subLatticeType2[w] = record->subLatticeType2[w];
    chiralN[w] = record->chiralN[w];
    chiralM[w] = record->chiralM[w];
    axialRepeats[w] = record->axialRepeats[w];
    wallTranslation[w] = record->wallTranslation[w];
    wallRotation[w] = record->wallRotation[w];
    // Wall w starts 4w increments outside its base tube. For n = m the increment is 0.678
    // Angstrom, so wall 1 starts 2 x 4 x 0.678 = 5.42 Angstrom wider.
    wallStep[w] = 4 * w;
    primitiveN[w] = 1;  // defined even when no primitive vector is found
    primitiveM[w] = 0;
    // recomputeWall works on currentWall, so the loop moves it along; it is set back to 0 before
    // the fields are filled.
    currentWall = w;
    recomputeWall();
  }
  wallCount = 1;
  currentWall = 0;
  numberOfWalls->setText("1");
  refreshAll();
  connect(diameterIncrement, &QDoubleSpinBox::valueChanged, this, &TCreateNanotubeDialog::wallDistanceChanged);
  wallDiameter->setEnabled(false);
  fillWallList();
  translation->setText(Num(wallTranslation[0]));
  rotation->setText(Num(wallRotation[0]));
  // Shift, turn and the choice of wall stay disabled while there is one wall; changedNumWalls
  // enables them from two walls on.
  translation->setEnabled(false);
  rotation->setEnabled(false);
  options->setEnabled(false);
  showElements();
  // The form's sizes, widened where the fields need more room (larger fonts):
  // the fields never scroll sideways, and show whole where the screen allows.
  WidenFieldsToTheirValues(body);
  const QSize fields = body->minimumSizeHint();
  // The horizontal scroll bar is off, so the area has to be as wide as its content plus the
  // vertical bar that may appear.
  scroll->setMinimumWidth(fields.width() + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2);
  const QMargins m = outer->contentsMargins();
  const QSize whole(fields.width() + m.left() + m.right(),
                    fields.height() + outer->spacing() + buttons->sizeHint().height() + m.top() + m.bottom());
  // Only the width can rise above the form's minimum, so the height may still shrink to 343 and
  // scroll. The maximum grows on both axes, or it would cut off a form larger than 600 x 600.
  setMinimumSize(QSize(374, 343).expandedTo(QSize(minimumSizeHint().width(), 0)));
  setMaximumSize(QSize(600, 600).expandedTo(whole));
  resize(QSize(426, 431).expandedTo(whole));
  ready = true;
}

void TCreateNanotubeDialog::calculateRadius() {
  tubeRadius[currentWall] = RadiusOf(chiralN[currentWall], chiralM[currentWall]);
  tubeDiameter[currentWall] = 2 * tubeRadius[currentWall];
}

// Indices that make no tube give a period of 0, and with it a displayed total length of 0.
void TCreateNanotubeDialog::calculateLength() {
  NanotubeGeometry g = NanotubeGeometryOf(chiralN[currentWall], chiralM[currentWall]);
  translationPeriod[currentWall] = g.valid ? float(g.period) : 0.0f;
}

// Finds the radius step that keeps the chiral angle: the radius of the shortest vector with the
// same ratio h = m / n. (10, 5) has h = 0.5, j = 2, the vector (2, 1) and an increment of 2 x
// 0.518 = 1.036 Angstrom.
void TCreateNanotubeDialog::calculateDeltaR() {
  const int n = chiralN[currentWall], m = chiralM[currentWall];
  const double x = double(m) / (2 * n + m), h = 2 * x / (1 - x);
  const float u0 = UnitRadius(h);
  const int j = std::isfinite(h) ? PrimitiveJ(h) : 0;
  // Without such a vector the unit radius serves as the increment, or 0 when it is not finite, as
  // for n = 0. The primitive vector then keeps its earlier value.
  if (j == 0) {
    radiusIncrement[currentWall] = std::isfinite(u0) ? u0 : 0.0f;
    return;
  }
  primitiveN[currentWall] = j;
  primitiveM[currentWall] = inear(j * h);
  radiusIncrement[currentWall] = j * u0;
}

void TCreateNanotubeDialog::calculateTheta() {
  const float angle = AngleOf(chiralN[currentWall], chiralM[currentWall]);
  chiralAngleDegrees[currentWall] = std::isfinite(angle) ? angle : 0.0f;
}

// The last line needs the tubeDiameter of calculateRadius and the radiusIncrement of
// calculateDeltaR, so it comes after both. Its factor 2 turns steps in radius into diameter.
void TCreateNanotubeDialog::recomputeWall() {
  calculateRadius();
  calculateLength();
  calculateDeltaR();
  calculateTheta();
  effectiveDiameter[currentWall] = tubeDiameter[currentWall] + 2 * wallStep[currentWall] * radiusIncrement[currentWall];
}

// The derived fields of the current wall and the spin box that spaces the walls.
void TCreateNanotubeDialog::refreshDerived(bool spinValueFromStep) {
  const int w = currentWall;
  diameter->setText(Num(tubeDiameter[w]));
  wallDiameter->setText(Num(effectiveDiameter[w]));
  length->setText(Num(axialRepeats[w] * translationPeriod[w]));
  minDistance->setText(Num(radiusIncrement[w]));
  // The box holds the extra diameter, two increments per step, so this range covers 50 steps. It
  // is set before the value because setValue clamps to it.
  diameterIncrement->setRange(0, 100 * radiusIncrement[w]);
  diameterIncrement->setSingleStep(2 * radiusIncrement[w]);
  // changedRadius passes false to put the box at 0, since the diameter typed there becomes the
  // tube's own.
  diameterIncrement->setValue(spinValueFromStep ? 2 * wallStep[w] * radiusIncrement[w] : 0);
}

// Leaves out the element names, shift and turn; a caller that switches walls fills those itself.
void TCreateNanotubeDialog::refreshAll() {
  const int w = currentWall;
  parameterN->setText(QString::number(chiralN[w]));
  parameterM->setText(QString::number(chiralM[w]));
  parameterL->setText(QString::number(axialRepeats[w]));
  chiralAngle->setText(Num(chiralAngleDegrees[w]));
  refreshDerived(true);
}

void TCreateNanotubeDialog::fillWallList() {
  // The earlier state is restored instead of true, because changedNumWalls calls this with ready
  // already off and needs it to stay off.
  const bool wasReady = ready;
  ready = false;  // refilling moves the current index
  options->clear();
  for (int w = 1; w <= wallCount; ++w) options->addItem(QString("Wall #%1").arg(w));
  ready = wasReady;
}

void TCreateNanotubeDialog::showElements() {
  const char* s1 = ChemicalSymbolOf(subLatticeType1[currentWall]);
  const char* s2 = ChemicalSymbolOf(subLatticeType2[currentWall]);
  atomName1->setText(s1 ? s1 : "");
  atomName2->setText(s2 ? s2 : "");
}

// n is taken only while it is greater than m, so digits typed on the way are passed over: with m =
// 5, the 1 of 12 changes nothing and 12 is stored. An n of 0 or less, possible when m is negative,
// becomes 1.
void TCreateNanotubeDialog::changedN(const QString& text) {
  if (!ready) return;
  const int v = ReadInt(text);
  if (v != chiralN[currentWall] && v > chiralM[currentWall]) setChiralIndex(&chiralN[currentWall], v <= 0 ? 1 : v);
}

// The counterpart of changedN: m has to stay below n and may be zero or negative.
void TCreateNanotubeDialog::changedM(const QString& text) {
  if (!ready) return;
  const int v = ReadInt(text);
  if (v != chiralM[currentWall] && v < chiralN[currentWall]) setChiralIndex(&chiralM[currentWall], v);
}

// index points at the current wall's entry in chiralN or chiralM, which recomputeWall then reads.
// The field being typed in is not rewritten.
void TCreateNanotubeDialog::setChiralIndex(int32_t* index, int value) {
  *index = value;
  recomputeWall();
  // An increment of 0 would leave the spin box an empty range and wallDistanceChanged without a
  // divisor, so 0.5 Angstrom takes its place.
  if (radiusIncrement[currentWall] == 0) radiusIncrement[currentWall] = 0.5f;
  chiralAngle->setText(Num(chiralAngleDegrees[currentWall]));
  refreshDerived(true);
}

// The period does not depend on the number of repeats, so only the total length is renewed.
void TCreateNanotubeDialog::changedL(const QString& text) {
  if (!ready) return;
  int v = ReadInt(text);
  if (v < 1) return;
  axialRepeats[currentWall] = v;
  length->setText(Num(v * translationPeriod[currentWall]));
}

void TCreateNanotubeDialog::changedNumWalls(const QString& text) {
  if (!ready) return;
  int v = ReadInt(text);
  if (v < 1) return;
  // The tables hold 20 walls and OK lets 10 through; edits of other walls are
  // kept while the count passes through smaller values as digits are typed.
  wallCount = std::min(v, kNanotubeDialogWalls);
  ready = false;
  if (wallCount == 1) {
    currentWall = 0;
    options->clear();
    options->setEnabled(false);
    translation->setEnabled(false);
    rotation->setEnabled(false);
    translation->setText("0.0");
    rotation->setText("0.0");
  } else {
    options->setEnabled(true);
    fillWallList();
    // The outermost wall becomes the one being edited; currentWall has to change before refreshAll
    // reads it.
    currentWall = wallCount - 1;
    refreshAll();
    translation->setEnabled(true);
    rotation->setEnabled(true);
    translation->setText(Num(wallTranslation[currentWall]));
    rotation->setText(Num(wallRotation[currentWall]));
    options->setCurrentIndex(currentWall);
    showElements();
  }
  ready = true;
  // Comes after ready is set, since the slot returns at once otherwise. It brings the wall's
  // effective diameter and step in line with the value the box holds after rounding to its
  // decimals.
  if (wallCount > 1) wallDistanceChanged(diameterIncrement->value());
}

// Looks for a tube close to the typed angle at about the present radius. The angle gives the ratio
// m / n, the radius over the unit radius of that ratio gives n, and the ratio times that gives m.
// At a diameter of 13.56 and an angle of 0, 6.78 / 0.3914 = 17.3, so the tube becomes (17, 0) with
// a radius of 6.65 Angstrom.
void TCreateNanotubeDialog::changedAngle(const QString& text) {
  if (!ready) return;
  float angle = float(ReadNumber(text));
  DegreeToRad(&angle);
  const double r = ReadNumber(diameter->text()) * 0.5;
  const double ratio = RatioOfAngle(angle);
  const float u0 = UnitRadius(ratio);
  const int n = inear(r / u0), m = inear(ratio * r / u0);
  if (n < 1 || 2 * n + m < 1 || 2 * m + n < 1) return;
  const float radius = RadiusOf(n, m);
  const float newAngle = AngleOf(n, m);
  const double x = double(m) / (2 * n + m), h = 2 * x / (1 - x);
  const int j = PrimitiveJ(h);
  const double u = (j ? j : 1) * UnitRadius(h);
  // The radius nearest to r among those a whole number of increments from (n, m). If it lies more
  // than 1 Angstrom from the wall's present radius the edit is dropped; the negated test drops NaN
  // too.
  const double a = radius + u * std::round((r - radius) / u);
  if (!(std::abs(a - tubeRadius[currentWall]) <= 1.0)) return;
  chiralN[currentWall] = n;
  chiralM[currentWall] = m;
  recomputeWall();
  chiralAngleDegrees[currentWall] = newAngle;
  // The angle field keeps what the user typed; only the fields that follow from it are rewritten.
  parameterN->setText(QString::number(n));
  parameterM->setText(QString::number(m));
  refreshDerived(true);
}

// Turns the typed diameter into a tube of about the same angle: n moves by whole primitive vectors
// and m follows from the angle. From (10, 0), with radius 3.914 and increment 0.3914, a diameter
// of 9.45 gives (4.725 - 3.914) / 0.3914 = 2.07, so 2 steps, n = 12 and a diameter of 9.39.
void TCreateNanotubeDialog::changedRadius(const QString& text) {
  if (!ready) return;
  const double r = ReadNumber(text) * 0.5;
  const int w = currentWall;
  // Diameters under 4 Angstrom are ignored, which also passes over a first digit such as 1. The
  // increment is a divisor below, so it must be positive.
  if (r < 2.0 || radiusIncrement[w] <= 0) return;
  const int steps = inear((r - tubeRadius[w]) / radiusIncrement[w]);
  const int n = chiralN[w] + steps * primitiveN[w];
  if (n <= 0) return;
  const double ratio = RatioOfAngle(chiralAngleDegrees[w] * M_PI / 180);
  const int m = inear(n * ratio);
  if (2 * m + n < 1) return;
  chiralN[w] = n;
  chiralM[w] = m;
  // The tube itself now has the requested size, so no extra steps are laid on top.
  wallStep[w] = 0;
  recomputeWall();
  parameterN->setText(QString::number(n));
  parameterM->setText(QString::number(m));
  parameterL->setText(QString::number(axialRepeats[w]));
  chiralAngle->setText(Num(chiralAngleDegrees[w]));
  refreshDerived(false);
}

void TCreateNanotubeDialog::changedTranslation(const QString& text) {
  if (ready) wallTranslation[currentWall] = float(ReadNumber(text));
}

void TCreateNanotubeDialog::changedRotation(const QString& text) {
  if (ready) wallRotation[currentWall] = float(ReadNumber(text));
}

// The index is -1 while the list is empty. ready goes off because refreshAll sets the spin box,
// whose signal would write the wall's step and diameter again.
void TCreateNanotubeDialog::changedOptions(int index) {
  if (!ready || index < 0 || index >= wallCount) return;
  ready = false;
  currentWall = index;
  refreshAll();
  translation->setText(Num(wallTranslation[index]));
  rotation->setText(Num(wallRotation[index]));
  translation->setEnabled(index > 0);
  rotation->setEnabled(index > 0);
  showElements();
  ready = true;
}

// value is extra diameter in Angstrom. The effective diameter takes it unchanged, the step as a
// whole number: with an increment of 0.678, 2.75 gives 2.75 / 1.356 = 2.03 and step 2.
void TCreateNanotubeDialog::wallDistanceChanged(double value) {
  if (!ready) return;
  const int w = currentWall;
  effectiveDiameter[w] = float(tubeDiameter[w] + value);
  if (radiusIncrement[w] > 0) wallStep[w] = inear(value / (2 * radiusIncrement[w]));
  wallDiameter->setText(Num(effectiveDiameter[w]));
}

// The first element sets both sublattices, so a compound needs its second element typed
// afterwards. Text that names no element leaves the stored ones in place.
void TCreateNanotubeDialog::subLatticeType1Edited(const QString& text) {
  if (!ready) return;
  const int z = atomno(text.toLatin1().constData());
  if (z < 1) return;
  subLatticeType1[currentWall] = subLatticeType2[currentWall] = z;
  atomName2->setText(text);
}

void TCreateNanotubeDialog::subLatticeType2Edited(const QString& text) {
  if (!ready) return;
  const int z = atomno(text.toLatin1().constData());
  if (z >= 1) subLatticeType2[currentWall] = z;
}

// The count is clamped to 1 to 10, and unreadable text counts as one wall. Record entries beyond
// the count are left as they were.
void TCreateNanotubeDialog::accept() {
  bool ok = false;
  int walls = numberOfWalls->text().trimmed().toInt(&ok);
  wallCount = ok ? std::clamp(walls, 1, kNanotubeDialogWalls) : 1;
  const int w = std::min(currentWall, wallCount - 1);
  // Read again from the fields because the live slots pass over some entries, such as n equal to
  // m.
  chiralN[w] = ReadInt(parameterN->text());
  chiralM[w] = ReadInt(parameterM->text());
  axialRepeats[w] = ReadInt(parameterL->text());
  effectiveDiameter[w] = float(ReadNumber(wallDiameter->text()));
  record->wallCount = wallCount;
  for (int i = 0; i < wallCount; ++i) {
    record->subLatticeType1[i] = subLatticeType1[i];
    record->subLatticeType2[i] = subLatticeType2[i];
    record->chiralN[i] = chiralN[i];
    record->chiralM[i] = chiralM[i];
    record->axialRepeats[i] = axialRepeats[i];
    record->chiralAngleDegrees[i] = chiralAngleDegrees[i];
    record->tubeDiameter[i] = tubeDiameter[i];
    record->translationPeriod[i] = translationPeriod[i];
    record->wallStep[i] = wallStep[i];
    record->radiusIncrement[i] = radiusIncrement[i];
    record->effectiveDiameter[i] = effectiveDiameter[i];
    record->wallTranslation[i] = wallTranslation[i];
    record->wallRotation[i] = wallRotation[i];
    // The chiral vector that the steps add at an unchanged angle: step 4 with the primitive vector
    // (2, 1) gives (8, 4), which takes (10, 5) to (18, 9).
    record->deltaN[i] = wallStep[i] * primitiveN[i];
    record->deltaM[i] = wallStep[i] * primitiveM[i];
  }
  QDialog::accept();
}
