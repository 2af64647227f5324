/*
 * Declares the dialog as tables with one entry per wall and slots that act on the entry named by
 * currentWall. The tables are longer than the number of walls the dialog accepts, so a wall that
 * drops out of the count keeps its values while the dialog is open. The widgets show one wall at a
 * time.
 */
#pragma once
// The parameter dialog of the nanotube builder: edits one wall at a time,
// recomputes that wall's diameter, chiral angle, period and wall spacing on
// every edit, and writes every wall into the record only on OK.

#include <QDialog>
#include <cstdint>

#include "builders/Nanotube.h"

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;

class TCreateNanotubeDialog : public QDialog {
  Q_OBJECT
 public:
  TCreateNanotubeDialog(CarbonNanotubeParameters* record, QWidget* parent = nullptr);

  int32_t chiralN[kNanotubeWallTables], chiralM[kNanotubeWallTables], axialRepeats[kNanotubeWallTables];
  int32_t subLatticeType1[kNanotubeWallTables], subLatticeType2[kNanotubeWallTables];
  // Distance of the wall from its base tube, in units of radiusIncrement.
  int32_t wallStep[kNanotubeWallTables];
  float tubeDiameter[kNanotubeWallTables], translationPeriod[kNanotubeWallTables];
  float chiralAngleDegrees[kNanotubeWallTables], radiusIncrement[kNanotubeWallTables];
  float effectiveDiameter[kNanotubeWallTables], wallRotation[kNanotubeWallTables];
  float wallTranslation[kNanotubeWallTables], tubeRadius[kNanotubeWallTables];
  // Shortest chiral vector with the wall's ratio m / n, where one is found; radiusIncrement is
  // then its radius.
  int32_t primitiveN[kNanotubeWallTables], primitiveM[kNanotubeWallTables];
  int32_t wallCount = 1;
  int32_t currentWall = 0;

  void calculateRadius();
  void calculateLength();
  void calculateDeltaR();
  void calculateTheta();

 public slots:
  void changedN(const QString& text);
  void changedM(const QString& text);
  void changedL(const QString& text);
  void changedNumWalls(const QString& text);
  void changedAngle(const QString& text);
  void changedRadius(const QString& text);
  void changedTranslation(const QString& text);
  void changedRotation(const QString& text);
  void changedOptions(int index);
  void wallDistanceChanged(double value);
  void subLatticeType1Edited(const QString& text);
  void subLatticeType2Edited(const QString& text);
  void accept() override;

 private:
  void recomputeWall();
  void setChiralIndex(int32_t* index, int value);
  void refreshDerived(bool spinValueFromStep);
  void refreshAll();
  void fillWallList();
  void showElements();

  // Read by the constructor and written by accept, so it has to outlive both.
  CarbonNanotubeParameters* record;
  // False while code fills the widgets; the slots other than accept then return at once.
  bool ready = false;
  QLineEdit *atomName1, *atomName2, *parameterN, *parameterM, *chiralAngle, *diameter, *wallDiameter;
  QLineEdit *parameterL, *translation, *rotation, *numberOfWalls;
  QLabel *minDistance, *length;
  QDoubleSpinBox* diameterIncrement;
  QComboBox* options;
};
