#pragma once
// The program's application object: the shell's application with the document
// windows of every library above it. Structures open in crystal windows, the
// builders' commands run their dialogs.

#include "app/TQuarvelApplication.h"

class TQuarvelProgram : public TQuarvelApplication {
  Q_OBJECT

 public:
  TQuarvelProgram(int& argc, char** argv);

  bool loadFile(QString path) override;
  bool loadWindowFile(const QString& path) override;
  void readCifFile(QString& path) override;

 public slots:
  void doCommandNewDocument() override;
  void doCommandOpenDocument() override;
  void doCommandOpenImage() override;
  void doCommandPlayMovie() override;
  void doCommandCreateNanotube() override;
  void doCommandCreateCubeOctahedralParticle() override;
  void doCommandCreateIcosahedralParticle() override;
  void doCommandCreateIcosiDodecahedralParticle() override;
  void doCommandCreateSymmetryShapes() override;
  void doCommandParseHDFFile() override;
  void doCommandDisplay3DShapes() override;
};
