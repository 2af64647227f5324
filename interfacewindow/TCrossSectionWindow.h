#pragma once
// TCrossSectionWindow ("CrsW"): the document window of one cross-section. It
// owns the cross-section; its strip is a plain widget 22 pixels high.

#include "interfacewindow/TSectionWindow.h"

class TCrossSection;
class TCrossSectionDrawingArea;

class TCrossSectionWindow : public TSectionWindow {
  Q_OBJECT

 public:
  TCrossSectionDrawingArea* drawingArea = nullptr;
  TCrossSection* crossSection = nullptr;  // owned (as the model)

  TCrossSectionWindow(TCrossSection* section, TCommander* commander = nullptr);
  bool IsInterfaceWindow() const override { return false; }
  void GetObjectSize(float* w, float* h) override;
  void SetToolButtons() override;
  // "Cross Section of <name>" and the slab's W, H and D.
  QString InfoText() const;

 public slots:
  void doCommandNewCrossSection() override;
  void doSetReciprocalLatticeOptions() override;
  void doCommandCrossSectionEdit();
  void doCommandCreateCrystal() override;

 protected:
  void MakeLattices() override;
};

// Opens a cross-section in a new window titled after its crystal; the window
// owns it. Returns the window.
TCrossSectionWindow* ShowCrossSection(TCrossSection* section);
