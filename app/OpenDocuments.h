#pragma once
// Opening documents: the structure-file road (File > Open, the recent list, the
// desktop and the command line), and the hooks through which the libraries above
// this one provide their windows (crystal windows, images, movies, the database
// search, the builders). Each hook is optional: a command whose hook is missing
// says so; a crystal without a crystal window shows in a placeholder window.

#include <QDialog>
#include <QString>
#include <functional>
#include <vector>
#include <memory>

#include "app/TWindow.h"

class QRadioButton;
class TCrystal;

// Makes the (not yet shown) document window of a crystal read from `path`
// ("" for a new crystal); the window owns the crystal. A maker that makes no
// window returns null and leaves the crystal to be deleted.
using TCrystalWindowMaker = std::function<TWindow*(TCrystal* crystal, const QString& path)>;
// Null puts back the placeholder window.
void SetCrystalDocumentOpener(TCrystalWindowMaker maker);
TWindow* MakeCrystalDocumentWindow(TCrystal* crystal, const QString& path);
// A crystal made by a command, shown in a new untitled crystal window listed
// in the Windows menu (the crystal's Display). Always takes the crystal.
bool DisplayCrystalInNewWindow(TCrystal* crystal);

// Adds the annotations of a structure file's text to its crystal.
void SetAnnotationReader(std::function<void(TCrystal* crystal, const QString& text)> reader);
// Reads an image file and shows it in a window of its own.
void SetImageOpener(std::function<void(const QString& path)> opener);
// Opens a movie file in a player window and starts it; false with the reason
// when the file cannot be played.
void SetMoviePlayer(std::function<bool(const QString& path, QString* error)> player);
// Makes the structure-database search window.
void SetDatabaseSearchWindowMaker(std::function<QWidget*()> maker);
// An application command that a higher library carries out by itself
// (the builders: "tube", "COct", "Icos", "IcDo", "SySh").
// The chooser among the structures of a CIF file with several blocks; it takes
// the crystals. Without it every structure opens in a window of its own.
void SetMultipleCifStructuresChooser(std::function<void(std::vector<TCrystal*>& crystals, const QString& path)> chooser);
void SetApplicationCommand(int code, std::function<void()> command);

// A window's own loader: as the application's, with CIF files read through the
// dictionary-checked record and PDB files not taken.
bool LoadStructureFileForWindow(const QString& path);

// The kinds of structure file, picked by a case-insensitive "contains" test of
// the suffix in the order at, xyz, cif, pdb, ems.
enum class TStructureFileKind { None, At, Xyz, Cif, Pdb, Ems };
TStructureFileKind StructureFileKindOf(const QString& path);

// Shows a crystal until the crystal windows exist: the file's name as title,
// the cell and the number of basis atoms.
class TCrystalPlaceholderWindow : public TWindow {
  Q_OBJECT
 public:
  TCrystalPlaceholderWindow(TCrystal* crystal, const QString& path);
  ~TCrystalPlaceholderWindow() override;
  TCrystal* crystal() const { return owned.get(); }
  const QString& filePath() const { return path; }

 private:
  std::unique_ptr<TCrystal> owned;
  QString path;
};

// Asks whether a many-section MRC file opens as an image stack (true) or a volume.
class TOpenMRCFileDialog : public QDialog {
  Q_OBJECT
 public:
  // The caller's bool receives the choice on OK; it must outlive the dialog.
  explicit TOpenMRCFileDialog(bool* asStack, QWidget* parent = nullptr);

 public slots:
  void accept() override;

 private:
  bool* choice;
  QRadioButton* imageStack = nullptr;
};
