#pragma once
// TSiteBrowser ("Site Properties: " + object name): the atoms of a crystal,
// cross-section or interface grouped by element and by crystallographic site,
// where the user hides or shows atoms and sets their colour and radius per
// element, per site or per atom. It edits the basis atoms of the crystal(s) the
// object holds and asks the object to pass the styles on (UpdateAtomStyles).
//
// The rows point into the crystals' basis arrays. Whoever rebuilds such an array
// replaces the browser (TCrystalObject::RenewSiteBrowser); the browser also
// checks the arrays itself before it touches an atom and builds its rows anew
// when one was replaced.

#include <QDialog>
#include <QItemDelegate>
#include <QList>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <memory>
#include <vector>

#include "core/TAtom.h"

class TCrystal;
class TCrystalObject;
class TSiteBrowser;

namespace Ui {
class TSiteBrowser;
}

// One site: a run of atoms of one element with the same tag and Debye-Waller factor.
struct TSiteRecord {
  QList<TAtom*> atoms;  // into the crystal's basis array
  int element = 0;
  float debyeWaller = 0;
  QByteArray tag;  // of its first atom
};

// The sites of one element.
struct TSiteGroup {
  short element = 0;
  std::vector<std::unique_ptr<TSiteRecord>> sites;  // in order of creation
  TSiteRecord* lastSite = nullptr;
  bool tagged = false;  // some atom of the element has a tag
};

class TSitePropertyTreeWidgetItem : public QTreeWidgetItem {
 public:
  enum Kind { kHeader, kElement, kSite, kAtom };
  TAtom* atom = nullptr;  // the crystal atom the row stands for (null on headers)
  TAtom copy;             // element and site rows: their first atom; header: element -1
  Kind kind = kAtom;

  explicit TSitePropertyTreeWidgetItem(Kind k) : kind(k) {}
  bool isHeader() const { return kind == kHeader; }
};

class TSitePropertyTreeWidget : public QTreeWidget {
  Q_OBJECT

 public:
  using QTreeWidget::QTreeWidget;
  TSiteBrowser* browser = nullptr;
  TSitePropertyTreeWidgetItem* rowAt(const QModelIndex& index) const {
    return static_cast<TSitePropertyTreeWidgetItem*>(itemFromIndex(index));
  }
};

// Paints the Color column as a swatch with a black outline.
class TSiteBrowserColumnDelegate : public QItemDelegate {
  Q_OBJECT

 public:
  TSiteBrowserColumnDelegate(TSitePropertyTreeWidget* tree, QObject* parent)
      : QItemDelegate(parent), tree(tree) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // Rows tall enough for a swatch one can see.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // The swatch of a cell: a white-framed square at least kMinSwatch high,
  // centred in the cell.
  static constexpr int kMinSwatch = 10;
  static QRect SwatchRect(const QRect& cell);

  TSitePropertyTreeWidget* tree;
};

class TSiteBrowser : public QDialog {
  Q_OBJECT

 public:
  enum Column { kSiteColumn = 0, kShowColumn, kColorColumn, kRadiusColumn };

  Ui::TSiteBrowser* form = nullptr;  // owned
  TCrystalObject* crystalObject = nullptr;  // not owned; owns the browser
  TSitePropertyTreeWidget* treeWidget = nullptr;
  std::vector<std::unique_ptr<TSiteGroup>> groups;
  int numberOfAtoms = 0;  // of the array being grouped
  TSitePropertyTreeWidgetItem* lastClicked = nullptr;

  TSiteBrowser(TCrystalObject* object, QWidget* parent);
  ~TSiteBrowser() override;

  void setUpForCrystal();
  void setUpForCrossSection();
  void setUpForInterface();
  void createAtomGroups(TAtom* atoms, int count);
  void populateTreeWidgets(TSitePropertyTreeWidgetItem* parent);

  // True when a basis array the rows point into has been replaced since.
  bool isStale() const;
  // Empties the tree and groups the object's atoms anew.
  void rebuild();

  // The combined state of a row's children: all checked, none, or partly.
  static Qt::CheckState CombinedState(QTreeWidgetItem* row);

 public slots:
  void itemClicked(QTreeWidgetItem* item, int column);
  void onTreeWidgetItemDoubleClicked(QTreeWidgetItem* item, int column);
  void onTreeWidgetItemTextChanged(QTreeWidgetItem* item, int column);

 private:
  struct Source {
    TCrystal* crystal;
    const TAtom* atoms;
    long count;
  };
  // The crystals whose basis the object shows, in grouping order.
  QList<TCrystal*> Crystals() const;
  void GroupCrystal(TCrystal* crystal, TSitePropertyTreeWidgetItem* parent);
  void ShowToggled(TSitePropertyTreeWidgetItem* row);
  void ChooseColour(TSitePropertyTreeWidgetItem* row);
  void ApplyStyles();
  // Rebuilds and answers true when the rows no longer match the atoms.
  bool RebuildIfStale();

  std::vector<Source> sources;
  bool tagsWritten = false;  // set by createAtomGroups when it numbered sites
  TSitePropertyTreeWidgetItem* radiusRow = nullptr;
};
