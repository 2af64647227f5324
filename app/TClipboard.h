#pragma once
// The program's own clipboards. The object clipboard gClipBoard holds a copy of
// one drawable object put there by a window's Copy command; the Edit menu's
// Paste label follows its kind. The atom clipboard holds atom copies for the
// Cut/Copy/Paste Atoms commands. Only pictures go to the desktop clipboard.

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

#include "core/Geometry.h"
#include "core/TObject.h"

class QPainter;
class QPixmap;
class TObjectList;
struct TAtom;

class TClipBoard {
 public:
  QPixmap* picture = nullptr;  // owned: the last picture DrawClipBoard() made
  TObjectList* objects;        // owned
  TRect bounds;                // kept from the constructor

  explicit TClipBoard(short n);
  TClipBoard(const TClipBoard&) = delete;
  TClipBoard& operator=(const TClipBoard&) = delete;
  ~TClipBoard();

  // Replaces the content with obj, a copy the clipboard now owns: the object
  // it held before is deleted, a crystal too (lists leave crystals alone).
  void AddObjectToClipBoard(TObject* obj);
  bool IsEmpty() const;
  // The object on the clipboard (the oldest entry); null when empty.
  TObject* ClipObject() const;
  // The union of the objects' bounds; (0, 0, 0, 0) when empty.
  void GetClipBoardRect(TRect* r) const;
  // White over the union of the bounds, then every object, newest first.
  void DrawClipBoard(QPainter& p);
  void DrawClipBoard();
  // Shows the content as a picture in a new window and empties the clipboard
  // (deleting what it held).
  void Display();
  QRect screenRect();

 private:
  void Empty();
};

extern TClipBoard* gClipBoard;
void DisplayClipboard();

// A picture as a drawable object (the clipboard's content shown in a window).
class TImageObject : public TObject {
 public:
  QImage* image;  // owned
  explicit TImageObject(QImage* picture);
  ~TImageObject() override;
  TImageObject(const TImageObject&) = delete;
  TImageObject& operator=(const TImageObject&) = delete;
  void Draw(QPainter& p) override;
  using TObject::Draw;
};

// The Edit menu's Paste item for the clipboard's content: false (and "Paste")
// when the clipboard is empty; true otherwise, with a label, or a null label
// when the kind has none of its own (the item keeps its text).
bool ClipboardPasteLabel(QString* label);

// The desktop clipboard.
void AddImageToClipBoard(QImage image);
// An image (core/TImage) on the object clipboard goes to the desktop clipboard;
// other kinds do not.
void TransferClipboardToScrap();
// True when the object clipboard's content was already handed to the desktop.
extern bool gClipBoardIsConverted;
void PromiseScrap();
void SetClipBoardIsConverted(bool converted);

// The atom clipboard of the Cut/Copy/Paste Atoms commands. It keeps its atoms in
// the store that crystals without a crystal window use, so both see one clipboard.
class TAtomClipboard {
 public:
  bool IsEmpty() const;
  // A copy, unselected, fully opaque and with a non-negative occupancy; null: nothing.
  void Add(const TAtom* atom);
  void Clear();
  // A new list of new copies owned by the caller; null when empty. The clipboard keeps its atoms.
  QList<TAtom*>* Paste() const;
  // Opens the log and lists the atoms there.
  void Print() const;
};
extern TAtomClipboard gAtomClipboard;
