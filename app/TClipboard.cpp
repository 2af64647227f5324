/*
 * Keeps copied objects and atoms for the program's own paste commands and passes pictures on to
 * the desktop clipboard. A copied object goes into gClipBoard, which owns it until the next copy,
 * Display() or destruction deletes it. TransferClipboardToScrap() turns an object of kind "imag"
 * into a QImage for the desktop, and gClipBoardIsConverted records that this step was taken. The
 * atom clipboard is a thin layer over shared store functions and holds no atoms itself.
 */
#include "app/TClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <cmath>
#include <cstdio>

#include "app/TWindow.h"
#include "app/WindowsMenu.h"
#include "core/Painter.h"
#include "core/TAtom.h"
#include "core/TObjectList.h"
#include "core/UserMessages.h"
#include "crystal/TCrystal.h"

// Made before main() runs, so the constructor must not create a QPixmap, which needs a
// QGuiApplication; picture therefore starts as null and is made on the first drawing.
TClipBoard* gClipBoard = new TClipBoard(0);
bool gClipBoardIsConverted = false;
TAtomClipboard gAtomClipboard;

namespace {
QColor White() { return QColor(Qt::white); }
}  // namespace

// ---- the object clipboard

TClipBoard::TClipBoard(short n) : objects(new TObjectList), bounds(0, 0, n, n) {}

// Empty() comes first because it deletes the objects and leaves a fresh list, which then has to be
// deleted as well.
TClipBoard::~TClipBoard() {
  Empty();
  delete objects;
  delete picture;
}

// Everything on the clipboard is a copy made for it, so it goes, crystals
// included: the list itself would keep a crystal alive and leak it.
void TClipBoard::Empty() {
  // The objects the list will not delete are noted while its entries still exist. They are deleted
  // after the list is gone, so no entry is left pointing to a dead object.
  QList<TObject*> kept;
  for (TObjectEntry* e = objects->head; e; e = e->next)
    if (e->object && !e->object->IsDeletedWithList()) kept.append(e->object);
  delete objects;
  objects = new TObjectList;
  qDeleteAll(kept);
}

// A null obj just empties the clipboard. Since old content is removed first, this method never
// leaves more than one object on it.
void TClipBoard::AddObjectToClipBoard(TObject* obj) {
  if (objects->count > 0) Empty();
  if (obj) objects->AddObject(obj);
}

bool TClipBoard::IsEmpty() const { return objects->count == 0; }

TObject* TClipBoard::ClipObject() const { return objects->GetListObject(0); }

void TClipBoard::GetClipBoardRect(TRect* r) const {
  *r = TRect(0, 0, 0, 0);
  for (TObjectEntry* e = objects->head; e; e = e->next) {
    TRect* b = e->object->GetBounds();
    // Equal left and right mean that nothing has been taken in yet, so the first bounds are
    // copied. A union with the initial zeros would stretch the result to the origin: bounds
    // starting at 40 would give a rectangle starting at 0.
    if (r->left == r->right)
      *r = *b;
    else
      UnionRect(r, b, r);
  }
}

void TClipBoard::DrawClipBoard(QPainter& p) {
  TRect r;
  GetClipBoardRect(&r);
  // A QRect made from two points includes both corners, so left 0 and right 10 fill 11 columns.
  p.fillRect(QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom)), White());
  for (TObjectEntry* e = objects->head; e; e = e->next) e->object->Draw(p);
}

void TClipBoard::DrawClipBoard() {
  TRect r;
  GetClipBoardRect(&r);
  const int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return;
  // The pixmap is reused while the size stays the same; otherwise the old one is deleted before
  // its pointer is replaced.
  if (!picture || picture->width() != w || picture->height() != h) {
    delete picture;
    picture = new QPixmap(w, h);
  }
  QPainter p(picture);
  DrawClipBoard(p);
}

QRect TClipBoard::screenRect() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect();
}

void TClipBoard::Display() {
  if (IsEmpty()) return;
  auto* window = new TWindow(nullptr);
  TRect r;
  GetClipBoardRect(&r);
  const int w = r.right - r.left, h = r.bottom - r.top;
  // At least 1 by 1, because a QImage without an area is null and cannot be painted on. Its pixels
  // start undefined; the white fill in DrawClipBoard() sets them.
  auto* picture = new QImage(std::max(w, 1), std::max(h, 1), QImage::Format_RGB32);
  {
    QPainter p(picture);
    // The objects draw where their bounds say; move the union to the corner.
    p.translate(-r.left, -r.top);
    DrawClipBoard(p);
  }
  // The TImageObject takes over the QImage, so it must not be deleted here. The window shows this
  // picture and not the clipboard's objects, which is why Empty() may delete them below.
  auto* shown = new TImageObject(picture);
  window->AddObject(shown);
  window->setGeometry(30, 30, w, h);
  window->show();
  AddWindowToWindowsMenu(window);
  Empty();
}

void DisplayClipboard() { gClipBoard->Display(); }

// Takes ownership of the picture. With a null picture the bounds stay as they were and Draw()
// paints nothing.
TImageObject::TImageObject(QImage* picture) : image(picture) {
  if (image) bounds = TRect(0, 0, image->width(), image->height());
}

TImageObject::~TImageObject() { delete image; }

void TImageObject::Draw(QPainter& p) {
  if (!image) return;
  p.drawImage(QRect(bounds.left, bounds.top, bounds.right - bounds.left + 1, bounds.bottom - bounds.top + 1), *image);
}

// ---- the Paste label

bool ClipboardPasteLabel(QString* label) {
  TObject* obj = gClipBoard->IsEmpty() ? nullptr : gClipBoard->ClipObject();
  if (!obj) {
    *label = QStringLiteral("Paste");
    return false;
  }
  *label = QString();
  const uint32_t kind = obj->GetObjectType();
  if (kind == FourCC("crys")) {
    *label = QStringLiteral("Paste Crystal as New");
  } else if (kind == FourCC("diff")) {
    // A pattern kind other than 0, 1 or 2 leaves the label null, yet the function still returns
    // true.
    const int pattern = obj->DiffractionPatternKind();
    if (pattern == 0) *label = QStringLiteral("Paste SAD Pattern as New");
    if (pattern == 1) *label = QStringLiteral("Paste Ring Pattern as New");
    if (pattern == 2) *label = QStringLiteral("Paste Kinematical CBED Pattern as New");
  } else if (kind == FourCC("imag")) {
    *label = QStringLiteral("Paste Image as New");
  } else if (kind == FourCC("infc")) {
    *label = QStringLiteral("Paste Interface as New");
  } else if (kind == FourCC("xsec")) {
    *label = QStringLiteral("Paste Cross Section as New");
  }
  return true;
}

// ---- the desktop clipboard

void AddImageToClipBoard(QImage image) {
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setImage(image, QClipboard::Clipboard);
}

void TransferClipboardToScrap() {
  if (gClipBoard->IsEmpty()) return;
  TObject* obj = gClipBoard->ClipObject();
  if (!obj || obj->GetObjectType() != FourCC("imag")) return;
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return;
  // Cleared only after the checks on kind and clipboard, so an object of another kind leaves the
  // desktop content alone.
  clipboard->clear();
  const QImage shown = obj->ScrapPicture();
  if (!shown.isNull()) {
    clipboard->setImage(shown, QClipboard::Clipboard);
    return;
  }
  // No display picture yet: draw the clipboard at the image's own size.
  const QSize size = obj->ScrapPictureSize();
  if (size.width() <= 0 || size.height() <= 0) return;
  // A new QImage has undefined pixels, so it is filled before the objects draw over it.
  QImage drawn(size, QImage::Format_RGB32);
  drawn.fill(White());
  {
    QPainter p(&drawn);
    gClipBoard->DrawClipBoard(p);
  }
  clipboard->setImage(drawn, QClipboard::Clipboard);
}

// Hands the content over at most once, until the flag is reset. Without an application object
// neither the clipboard nor the flag is touched.
void PromiseScrap() {
  if (!QGuiApplication::instance()) return;
  if (!gClipBoardIsConverted && !gClipBoard->IsEmpty()) TransferClipboardToScrap();
  gClipBoardIsConverted = true;
}

// True only records the state. False means the content has changed: it is handed over at once and
// the flag ends as true again, so false lasts only during the transfer.
void SetClipBoardIsConverted(bool converted) {
  if (!QGuiApplication::instance()) return;
  gClipBoardIsConverted = converted;
  if (converted) return;
  if (!gClipBoard->IsEmpty()) TransferClipboardToScrap();
  gClipBoardIsConverted = true;
}

// ---- the atom clipboard

bool TAtomClipboard::IsEmpty() const { return IsAtomClipboardEmpty(); }

void TAtomClipboard::Add(const TAtom* atom) {
  if (!atom) return;
  // The changes go into a local copy, so the caller's atom keeps its selection, visibility and
  // sign; an occupancy of -0.5 is stored as 0.5.
  TAtom copy(*atom);
  copy.drawingState = kDrawNormal;
  copy.visibility = 1.0f;
  copy.occupancy = std::fabs(copy.occupancy);
  AddAtomToClipboard(&copy);
}

void TAtomClipboard::Clear() { ClearAtomClipboard(); }

QList<TAtom*>* TAtomClipboard::Paste() const { return PasteAtomsFromClipboard(); }

void TAtomClipboard::Print() const {
  OpenLogWindow();
  // Paste() returns new copies that belong to this method, so each atom is deleted after its line
  // is written, and the list at the end.
  QList<TAtom*>* atoms = Paste();
  if (!atoms) {
    Report("Clipboard is empty\n");
    return;
  }
  Report("\nContent of Global Clipboard:\n");
  for (TAtom* atom : *atoms) {
    char line[256];
    std::snprintf(line, sizeof line, "Atom %s at %.4f, %.4f, %.4f\n", atom->symbol ? atom->symbol : "", atom->x,
                  atom->y, atom->z);
    Report(line);
    delete atom;
  }
  delete atoms;
}
