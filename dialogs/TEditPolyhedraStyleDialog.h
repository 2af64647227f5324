#pragma once
// TEditPolyhedraStyleDialog ("Polyhedra Editor for " + crystal name): whether
// each coordination-polyhedron type of a crystal is shown, its colour and its
// opacity, with a preview of the selected type. Changes go into the crystal at
// once. The crystal window builds it once and then only shows and hides it.
//
// The rows point at the crystal's polyhedron types, which the crystal frees
// whenever it is rebuilt: before any row is used the dialog compares its rows
// with the crystal's list, and builds them anew when the list was replaced.

#include <QColor>
#include <QDialog>
#include <QIcon>
#include <QItemDelegate>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QWidget>
#include <vector>

class QSlider;
class QPushButton;
class TCoordinationShape;
class TCrystal;
class TEditPolyhedraStyleDialog;

namespace Ui {
class TEditPolyhedraStyleDialog;
}

class TPolyhedraStyleTreeWidgetItem : public QTreeWidgetItem {
 public:
  TCoordinationShape* polyhedron = nullptr;  // null on element rows
};

class TPolyhedraStyleTreeWidget : public QTreeWidget {
  Q_OBJECT

 public:
  using QTreeWidget::QTreeWidget;
  TPolyhedraStyleTreeWidgetItem* rowAt(const QModelIndex& index) const {
    return static_cast<TPolyhedraStyleTreeWidgetItem*>(itemFromIndex(index));
  }
};

// The preview of one polyhedron type.
class TPolyhedraDisplayWidget : public QWidget {
  Q_OBJECT

 public:
  using QWidget::QWidget;
  TCoordinationShape* polyhedron = nullptr;
  TCrystal* crystal = nullptr;  // whose list the type must still be in to be drawn

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A solid colour for a rectangle. Kept for icons; no dialog makes one.
class TColorIcon {
 public:
  explicit TColorIcon(const QColor& colour = Qt::black) : colour(colour) {}
  void paint(QPainter* painter, QRect const& rect, QFlags<Qt::AlignmentFlag> alignment, QIcon::Mode mode,
             QIcon::State state);
  QColor colour;
};

// Paints the Color column of a type row as a swatch with a black outline.
class TPolyhedraTreeWidgetColumnDelegate : public QItemDelegate {
  Q_OBJECT

 public:
  TPolyhedraTreeWidgetColumnDelegate(TEditPolyhedraStyleDialog* dialog, QObject* parent)
      : QItemDelegate(parent), dialog(dialog) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  TEditPolyhedraStyleDialog* dialog;
};

class TEditPolyhedraStyleDialog : public QDialog {
  Q_OBJECT

 public:
  enum Column { kSiteColumn = 0, kCoordinationColumn, kShowColumn, kColorColumn, kOpacityColumn };

  Ui::TEditPolyhedraStyleDialog* form = nullptr;  // owned
  TCrystal* crystal = nullptr;  // not owned
  TPolyhedraStyleTreeWidget* sites = nullptr;
  TPolyhedraDisplayWidget* polyhedra = nullptr;
  QSlider* opacitySlider = nullptr;
  QPushButton* dismissButton = nullptr;
  TPolyhedraStyleTreeWidgetItem* lastClicked = nullptr;
  bool ready = false;

  TEditPolyhedraStyleDialog(TCrystal* crystal, QWidget* parent);
  ~TEditPolyhedraStyleDialog() override;

  // True when the crystal's polyhedron types are no longer the ones of the rows.
  bool isStale() const;

 public slots:
  // Builds the rows from the crystal's list anew.
  void rebuild();
  void itemClicked(QTreeWidgetItem* clickedItem, int columnClicked);
  void opacityChanged(int value);
  void updatePolyhedra();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  struct Known {
    TCoordinationShape* polyhedron;
    int central, ligand, vertices;
  };
  std::vector<Known> CurrentTypes() const;
  void FillTree();
  QList<TPolyhedraStyleTreeWidgetItem*> TypeRows() const;
  bool RebuildIfStale();

  std::vector<Known> known;
};
