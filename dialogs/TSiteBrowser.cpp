/*
 * Shows the basis atoms of a crystal, a cross-section's source crystal or an interface's two
 * crystals as a tree of elements, sites and atoms, and writes visibility, colour and radius edits
 * straight into those atoms. rebuild drives the filling: GroupCrystal notes the atom array in
 * sources, createAtomGroups sorts the atoms into groups, and populateTreeWidgets makes the rows.
 * Rows hold raw pointers into the array, so the click and edit handlers call RebuildIfStale before
 * using them and return if it rebuilt, since their row is then deleted. Each edit ends in
 * ApplyStyles, which lets the object update its atom styles.
 */
#include "dialogs/TSiteBrowser.h"

#include <QColor>
#include <algorithm>
#include <QFont>
#include <QHeaderView>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/Colors.h"
#include "core/ElementTables.h"
#include "core/FourCC.h"
#include "core/Painter.h"
#include "core/UserMessages.h"
#include "crystal/TCrystal.h"
#include "interface/TCrossSection.h"
#include "interface/TInterface.h"
#include "dialogs/ViewDialogFields.h"
#include "ui_TSiteBrowser.h"

namespace {

using Row = TSitePropertyTreeWidgetItem;

constexpr double kSameDebyeWaller = 1e-4;

// An atomic number without a table entry falls back to the symbol stored in the atom.
QString SymbolOf(const TAtom& atom) {
  const char* s = ElementSymbol(atom.atomicNumber);
  if (!s) s = atom.symbol;
  return QString::fromLatin1(s ? s : "");
}

QString Radius(double r) { return QString::asprintf("%0.2f", r); }

QColor SwatchColour(const RGBColorF& c) { return ToQColor(c); }

RGBColorF ToRGB(const QColor& q) {
  RGBColorF c;
  ConvertQColorToRGBColor(&q, &c);
  return c;
}

// Unchecked cast: each item put into this tree must be created as a Row.
Row* RowOf(QTreeWidgetItem* item) { return static_cast<Row*>(item); }

// Every atom row below a row (itself when it is one).
void ForEachAtomRow(QTreeWidgetItem* item, const std::function<void(Row*)>& visit) {
  if (item->childCount() == 0) {
    // Having no children does not make a row an atom: an interface header over an empty crystal
    // has none either.
    if (RowOf(item)->kind == Row::kAtom) visit(RowOf(item));
    return;
  }
  for (int i = 0; i < item->childCount(); ++i) ForEachAtomRow(item->child(i), visit);
}

void SetCentred(QTreeWidgetItem* row) {
  for (int c = TSiteBrowser::kShowColumn; c <= TSiteBrowser::kRadiusColumn; ++c)
    row->setTextAlignment(c, Qt::AlignCenter);
}

}  // namespace

// ---- Color column

void TSiteBrowserColumnDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const {
  // The base class paint is not called, so the selection background has to be drawn here.
  if (option.state & QStyle::State_Selected) painter->fillRect(option.rect, option.palette.highlight());
  Row* row = tree ? tree->rowAt(index) : nullptr;
  if (!row || row->isHeader()) return;
  // Rows with children show the colour kept in their own copy, because their atoms may differ in
  // colour.
  const RGBColorF* colour = &row->copy.color;
  if (row->childCount() == 0) {
    // An atom row reads its atom: never one of an array that was replaced.
    if (!row->atom || (tree->browser && tree->browser->isStale())) {
      // rebuild deletes the rows, which must not happen in the middle of painting, so it is put
      // off to the event loop. With the browser as context, the call is dropped if the browser is
      // destroyed first.
      if (tree->browser) QTimer::singleShot(0, tree->browser, &TSiteBrowser::rebuild);
      return;
    }
    colour = &row->atom->color;
  }
  QRect r = SwatchRect(option.rect);
  painter->save();
  painter->setPen(Qt::black);
  painter->setBrush(Qt::white);
  // A one pixel pen makes drawRect cover one pixel more than the given width and height. Growing
  // by 1 at the right and bottom thus reaches two pixels out, as on the other sides, and the -1
  // below keeps the colour within r.
  painter->drawRect(r.adjusted(-2, -2, 1, 1));
  painter->setBrush(SwatchColour(*colour));
  painter->drawRect(r.adjusted(0, 0, -1, -1));
  painter->restore();
}

QRect TSiteBrowserColumnDelegate::SwatchRect(const QRect& cell) {
  // Two pixels of cell, two of white frame, then the colour.
  const int side = std::max(kMinSwatch, cell.height() - 8);
  // The swatch is up to three times as wide as high. For a cell of 40 by 20, with kMinSwatch at
  // most 12, side is 12 and width is min(32, 36) = 32.
  const int width = std::max(side, std::min(cell.width() - 8, 3 * side));
  // QRect::center rounds down for even sizes, which the +1 makes up for: a cell 40 wide at x 0 has
  // its center at 19, so a swatch 32 wide starts at 19 - 16 + 1 = 4 and leaves 4 pixels on both
  // sides.
  return QRect(cell.center().x() - width / 2 + 1, cell.center().y() - side / 2 + 1, width, side);
}

// The 8 is the margin that SwatchRect takes off, so the smallest swatch still fits with its frame.
QSize TSiteBrowserColumnDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const QSize hint = QItemDelegate::sizeHint(option, index);
  return QSize(std::max(hint.width(), kMinSwatch + 8), std::max(hint.height(), kMinSwatch + 8));
}

// ---- construction

TSiteBrowser::TSiteBrowser(TCrystalObject* object, QWidget* parent)
    : QDialog(parent), form(new Ui::TSiteBrowser), crystalObject(object) {
  form->setupUi(this);
  treeWidget = form->treeWidget;
  // The delegate reaches the stale check and rebuild through this pointer.
  treeWidget->browser = this;
  setWindowTitle(QStringLiteral("Site Properties: ") + QString::fromLatin1(object ? object->name : ""));
  FitWidthToTitle(this);
  const int widths[] = {100, 40, 40, 60};
  for (int c = 0; c < 4; ++c) treeWidget->setColumnWidth(c, widths[c]);
  // The list fills the dialog, which the program fits to a small screen as it shows.
  auto* whole = new QVBoxLayout(this);
  whole->setContentsMargins(0, 0, 0, 0);
  whole->addWidget(treeWidget);
  // Only the radius opens an editor, and only on a double click (below).
  treeWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
  if (parent) setGeometry(parent->width(), parent->y(), 260, 400);
  resize(260, 400);
  connect(treeWidget, &QTreeWidget::itemClicked, this, &TSiteBrowser::itemClicked);
  connect(treeWidget, &QTreeWidget::itemDoubleClicked, this, &TSiteBrowser::onTreeWidgetItemDoubleClicked);
  treeWidget->setItemDelegateForColumn(kColorColumn, new TSiteBrowserColumnDelegate(treeWidget, this));
  rebuild();
  show();
}

TSiteBrowser::~TSiteBrowser() {
  // The tree is a child widget and is destroyed after this body, so it must not keep pointing at a
  // browser that is going away.
  treeWidget->browser = nullptr;
  delete form;
}

// The order matters, crystalA before crystalB, because isStale compares this list with sources
// position by position. A null object, or a type code that does not fit the class, gives an empty
// list.
QList<TCrystal*> TSiteBrowser::Crystals() const {
  QList<TCrystal*> out;
  if (!crystalObject) return out;
  const uint32_t kind = crystalObject->GetObjectType();
  if (kind == FourCC("crys")) {
    if (auto* c = dynamic_cast<TCrystal*>(crystalObject)) out << c;
  } else if (kind == FourCC("xsec")) {
    if (auto* x = dynamic_cast<TCrossSection*>(crystalObject); x && x->sourceCrystal) out << x->sourceCrystal;
  } else if (kind == FourCC("infc")) {
    if (auto* i = dynamic_cast<TInterface*>(crystalObject)) {
      if (i->crystalA) out << i->crystalA;
      if (i->crystalB) out << i->crystalB;
    }
  }
  return out;
}

void TSiteBrowser::rebuild() {
  // A radius edit still pending is dropped first: its row is about to be deleted, and the handler
  // must not fire while the tree is refilled.
  if (radiusRow) {
    disconnect(treeWidget, &QTreeWidget::itemChanged, this, &TSiteBrowser::onTreeWidgetItemTextChanged);
    radiusRow = nullptr;
  }
  lastClicked = nullptr;
  treeWidget->clear();
  groups.clear();
  sources.clear();
  if (!crystalObject) return;
  const uint32_t kind = crystalObject->GetObjectType();
  if (kind == FourCC("crys")) setUpForCrystal();
  else if (kind == FourCC("xsec")) setUpForCrossSection();
  else if (kind == FourCC("infc")) setUpForInterface();
}

void TSiteBrowser::GroupCrystal(TCrystal* crystal, TSitePropertyTreeWidgetItem* parent) {
  // Records what the rows will point into; isStale later compares the address and count with the
  // crystal's present ones.
  sources.push_back({crystal, crystal->basisAtoms.get(), crystal->numBasisAtoms});
  tagsWritten = false;
  createAtomGroups(crystal->basisAtoms.get(), static_cast<int>(crystal->numBasisAtoms));
  // Numbering the sites changed the crystal's labels: it has something to save.
  if (tagsWritten) crystal->modified = true;
  populateTreeWidgets(parent);
}

void TSiteBrowser::setUpForCrystal() {
  treeWidget->setAlternatingRowColors(true);
  const QList<TCrystal*> crystals = Crystals();
  if (!crystals.isEmpty()) GroupCrystal(crystals.first(), nullptr);
}

// Crystals already resolves a cross-section to its source crystal, so edits made here change that
// crystal's atoms.
void TSiteBrowser::setUpForCrossSection() { setUpForCrystal(); }

void TSiteBrowser::setUpForInterface() {
  treeWidget->setAlternatingRowColors(true);
  for (TCrystal* crystal : Crystals()) {
    auto* header = new Row(Row::kHeader);
    header->copy.atomicNumber = -1;
    header->setText(kSiteColumn, QString::fromLatin1(crystal->name));
    treeWidget->addTopLevelItem(header);
    // The header must be in the tree by now, as setExpanded has no effect on an item without a
    // view.
    header->setExpanded(true);
    GroupCrystal(crystal, header);
    // Otherwise the second crystal's atoms would join the first one's groups. The finished rows
    // hold atom pointers, not group pointers, and are unaffected.
    groups.clear();
  }
}

// Compares identity, not contents: a replaced or resized array is stale, while values edited in
// place are not. The recorded pointers are only compared, never followed. Checking the sizes first
// keeps the index within sources.
bool TSiteBrowser::isStale() const {
  const QList<TCrystal*> crystals = Crystals();
  if (crystals.size() != int(sources.size())) return true;
  for (int i = 0; i < crystals.size(); ++i) {
    const Source& s = sources[size_t(i)];
    if (s.crystal != crystals[i] || s.atoms != crystals[i]->basisAtoms.get() || s.count != crystals[i]->numBasisAtoms)
      return true;
  }
  return false;
}

// True means that every row pointer held by the caller is now invalid.
bool TSiteBrowser::RebuildIfStale() {
  if (!isStale()) return false;
  rebuild();
  return true;
}

// ---- grouping

void TSiteBrowser::createAtomGroups(TAtom* atoms, int count) {
  // Groups atoms by element, then splits each element into sites by tag and Debye-Waller factor.
  // The records point into the atoms array and own no atoms.
  numberOfAtoms = count;
  if (!atoms || count <= 0) return;
  auto newSite = [](TSiteGroup& group, TAtom* atom) {
    auto site = std::make_unique<TSiteRecord>();
    site->atoms << atom;
    site->element = atom->atomicNumber;
    site->debyeWaller = static_cast<float>(atom->debyeWaller);
    site->tag = QByteArray(atom->name);
    group.lastSite = site.get();
    group.sites.push_back(std::move(site));
  };
  for (int i = 0; i < count; ++i) {
    TAtom* atom = &atoms[i];
    TSiteGroup* group = nullptr;
    for (auto& g : groups)
      if (g->element == atom->atomicNumber) group = g.get();
    const bool hasTag = atom->name[0] != '\0';
    if (!group) {
      groups.push_back(std::make_unique<TSiteGroup>());
      group = groups.back().get();
      group->element = atom->atomicNumber;
      newSite(*group, atom);
    } else {
      // Only the element's latest site is tried, so sites are runs in array order: tags 1, 2, 1 on
      // one element make three sites. The factor is compared with the site's first atom, so small
      // steps do not add up: 0.50000, 0.50008 and 0.50016 put the third atom in a new site.
      TSiteRecord* last = group->lastSite;
      if (last && QByteArray(atom->name) == last->tag &&
          std::fabs(static_cast<float>(atom->debyeWaller) - last->debyeWaller) < kSameDebyeWaller)
        last->atoms << atom;
      else
        newSite(*group, atom);
    }
    // A single tagged atom is enough to keep the whole element from being numbered below.
    if (hasTag) group->tagged = true;
  }
  // Untagged elements with several sites get the site numbers as their tags.
  for (auto& group : groups) {
    if (group->tagged || group->sites.size() < 2) continue;
    for (size_t s = 0; s < group->sites.size(); ++s) {
      char number[8];
      // The remainder keeps the number to four digits, so it fits the buffer; site 10000 becomes
      // "0".
      std::snprintf(number, sizeof number, "%d", int(s + 1) % 10000);
      group->sites[s]->tag = number;
      for (TAtom* atom : group->sites[s]->atoms) {
        if (std::strcmp(atom->name, number) != 0) tagsWritten = true;
        // The number goes into the atoms themselves, so the next rebuild finds the element tagged
        // and leaves it alone.
        atom->SetName(number);
      }
    }
  }
}

// Looks at direct children only, so lower levels must be settled first. A partly checked child
// makes the result partial, and so does having no children.
Qt::CheckState TSiteBrowser::CombinedState(QTreeWidgetItem* row) {
  bool anyChecked = false, anyUnchecked = false;
  for (int i = 0; i < row->childCount(); ++i) {
    const Qt::CheckState s = row->child(i)->checkState(kShowColumn);
    if (s == Qt::Checked) anyChecked = true;
    else if (s == Qt::Unchecked) anyUnchecked = true;
    else anyChecked = anyUnchecked = true;
  }
  if (anyChecked && !anyUnchecked) return Qt::Checked;
  if (anyUnchecked && !anyChecked) return Qt::Unchecked;
  return Qt::PartiallyChecked;
}

void TSiteBrowser::populateTreeWidgets(TSitePropertyTreeWidgetItem* parent) {
  // Rows are made away from the tree and handed over at once: a large structure
  // would otherwise cost one model update per row.
  QList<QTreeWidgetItem*> elementRows;
  QFont bold = treeWidget->font();
  bold.setBold(true);
  // The editable flag is also what onTreeWidgetItemDoubleClicked tests before it opens the radius
  // editor; site rows go without it.
  const Qt::ItemFlags editable = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsEditable;
  const Qt::ItemFlags fixed = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
  auto atomRow = [&](TAtom* atom) {
    auto* row = new Row(Row::kAtom);
    row->atom = atom;
    row->setFlags(editable);
    row->setText(kSiteColumn, SymbolOf(*atom) + QString::fromLatin1(atom->name));
    // Every drawing state other than kDrawHidden counts as shown.
    row->setCheckState(kShowColumn, atom->drawingState == kDrawHidden ? Qt::Unchecked : Qt::Checked);
    row->setText(kRadiusColumn, Radius(atom->radius));
    SetCentred(row);
    return row;
  };
  for (auto& group : groups) {
    if (group->sites.empty() || group->sites.front()->atoms.isEmpty()) continue;
    TAtom* first = group->sites.front()->atoms.front();
    auto* element = new Row(Row::kElement);
    element->atom = first;
    // A copy by value: it holds the row's own colour and radius, which start from the first atom
    // and change only when an edit sets them.
    element->copy = *first;
    element->setFlags(editable);
    element->setText(kSiteColumn, SymbolOf(*first));
    element->setFont(kSiteColumn, bold);
    element->setText(kRadiusColumn, Radius(first->radius));
    element->setFont(kRadiusColumn, bold);
    SetCentred(element);
    QList<QTreeWidgetItem*> children;
    // An element with one site gets its atoms as direct children, so the tree is two or three
    // levels deep and the edit handlers must cope with both.
    if (group->sites.size() == 1) {
      for (TAtom* atom : group->sites.front()->atoms) children << atomRow(atom);
      element->addChildren(children);
    } else {
      for (auto& site : group->sites) {
        auto* siteRow = new Row(Row::kSite);
        siteRow->atom = site->atoms.front();
        siteRow->copy = *site->atoms.front();
        siteRow->setFlags(fixed);
        siteRow->setText(kSiteColumn, SymbolOf(*siteRow->atom) + QString::fromLatin1(siteRow->atom->name));
        QList<QTreeWidgetItem*> atoms;
        for (TAtom* atom : site->atoms) atoms << atomRow(atom);
        siteRow->addChildren(atoms);
        // Needs the atom rows in place, since the state is derived from them; the same holds for
        // the element row below.
        siteRow->setCheckState(kShowColumn, CombinedState(siteRow));
        children << siteRow;
      }
      element->addChildren(children);
    }
    element->setCheckState(kShowColumn, CombinedState(element));
    elementRows << element;
  }
  // Under an interface the parent is the crystal's header row; otherwise the elements are top
  // level rows.
  if (parent) parent->addChildren(elementRows);
  else treeWidget->addTopLevelItems(elementRows);
}

// ---- clicks

void TSiteBrowser::itemClicked(QTreeWidgetItem* item, int column) {
  Row* row = RowOf(item);
  if (!row || row->isHeader()) return;
  if (RebuildIfStale()) return;  // the row belonged to atoms that are gone
  treeWidget->setCurrentItem(row);
  if (column == kShowColumn) {
    ShowToggled(row);
  } else if (column == kColorColumn) {
    // The chooser opens only on a row that was already the last one clicked, so a first click on a
    // colour merely selects the row.
    if (row == lastClicked) {
      ChooseColour(row);
      return;  // the chooser may have rebuilt the rows
    }
  }
  lastClicked = row;
}

void TSiteBrowser::ShowToggled(TSitePropertyTreeWidgetItem* row) {
  // The state is read from the row, not flipped here, and a partial state counts as hidden.
  const Qt::CheckState state = row->checkState(kShowColumn) == Qt::Checked ? Qt::Checked : Qt::Unchecked;
  const bool shown = state == Qt::Checked;
  // Shown or hidden, the atom's weight follows, whichever row it was toggled from:
  // selections and randomising skip atoms of weight other than 1.
  auto apply = [shown](Row* atomRow) {
    if (!atomRow->atom) return;
    atomRow->atom->drawingState = shown ? kDrawNormal : kDrawHidden;
    atomRow->atom->visibility = shown ? 1.0f : 0.0f;
  };
  // Each setCheckState below would otherwise emit itemChanged from the tree.
  const QSignalBlocker quiet(treeWidget);
  if (row->kind == Row::kAtom) {
    apply(row);
  } else {
    row->setCheckState(kShowColumn, state);
    for (int i = 0; i < row->childCount(); ++i) {
      QTreeWidgetItem* child = row->child(i);
      child->setCheckState(kShowColumn, state);
      for (int k = 0; k < child->childCount(); ++k) child->child(k)->setCheckState(kShowColumn, state);
    }
    ForEachAtomRow(row, apply);
  }
  // Works upwards from the nearest parent because each state derives from the level below it.
  // Hiding one of two shown sites leaves the element partly checked.
  for (QTreeWidgetItem* up = row->parent(); up && !RowOf(up)->isHeader(); up = up->parent())
    up->setCheckState(kShowColumn, CombinedState(up));
  treeWidget->viewport()->update();
  ApplyStyles();
}

void TSiteBrowser::ChooseColour(TSitePropertyTreeWidgetItem* row) {
  QColor colour = SwatchColour(row->kind == Row::kAtom && row->atom ? row->atom->color : row->copy.color);
  const bool chosen = ChooseColor(&colour);
  // Nothing may have changed under the chooser; if it did, the rows go.
  if (RebuildIfStale()) return;
  lastClicked = row;
  if (chosen) {
    const RGBColorF c = ToRGB(colour);
    if (row->kind == Row::kAtom) {
      if (row->atom) row->atom->color = c;
      // With a single child the parent stands for that same atom, so its swatch follows.
      if (row->parent() && row->parent()->childCount() == 1) RowOf(row->parent())->copy.color = c;
    } else {
      row->copy.color = c;
      for (int i = 0; i < row->childCount(); ++i) {
        Row* child = RowOf(row->child(i));
        // For a site row this is only its first atom; the walk below reaches all of them.
        if (child->atom) child->atom->color = c;
        if (child->childCount() > 0) {
          child->copy.color = c;
          ForEachAtomRow(child, [&c](Row* r) {
            if (r->atom) r->atom->color = c;
          });
        }
      }
    }
    treeWidget->viewport()->update();
    ApplyStyles();
  }
  update();
  raise();
  activateWindow();
}

void TSiteBrowser::onTreeWidgetItemDoubleClicked(QTreeWidgetItem* item, int column) {
  Row* row = RowOf(item);
  if (!row || row->isHeader()) return;
  if (column != kRadiusColumn) {
    // Counts as a further click, so double clicking a colour opens the chooser: the first click
    // has already made the row lastClicked.
    itemClicked(item, column);
    return;
  }
  if (RebuildIfStale()) return;
  if (!(row->flags() & Qt::ItemIsEditable)) return;  // site rows take no radius
  // Connected only for the edit, so that text set by the program is not taken for input. An edit
  // that changes nothing emits no signal and leaves the connection in place, and UniqueConnection
  // then prevents a second one.
  connect(treeWidget, &QTreeWidget::itemChanged, this, &TSiteBrowser::onTreeWidgetItemTextChanged,
          Qt::UniqueConnection);
  radiusRow = row;
  lastClicked = row;
  treeWidget->editItem(row, kRadiusColumn);
}

void TSiteBrowser::onTreeWidgetItemTextChanged(QTreeWidgetItem* item, int column) {
  if (item != radiusRow || column != kRadiusColumn) return;
  // Must precede the setText calls below, which would enter this handler again.
  disconnect(treeWidget, &QTreeWidget::itemChanged, this, &TSiteBrowser::onTreeWidgetItemTextChanged);
  radiusRow = nullptr;
  if (RebuildIfStale()) return;
  Row* row = RowOf(item);
  bool ok = false;
  float value = item->text(kRadiusColumn).trimmed().toFloat(&ok);
  // Unreadable text, as well as "inf" and "nan", becomes 0. The atom keeps the value as typed
  // while the row shows two decimals: 1.236 is stored and 1.24 displayed.
  if (!ok || !std::isfinite(value)) value = 0;
  const QString shown = Radius(value);
  item->setText(kRadiusColumn, shown);
  if (row->kind == Row::kAtom) {
    if (row->atom) row->atom->radius = value;
    if (row->parent() && row->parent()->childCount() == 1) {
      RowOf(row->parent())->copy.radius = value;
      row->parent()->setText(kRadiusColumn, shown);
    }
  } else {
    // Site rows are not editable, so this is an element row. Its children are atoms or sites, and
    // in the second case the inner loop reaches the atoms.
    row->copy.radius = value;
    for (int i = 0; i < row->childCount(); ++i) {
      Row* child = RowOf(row->child(i));
      child->setText(kRadiusColumn, shown);
      if (child->atom) child->atom->radius = value;
      for (int k = 0; k < child->childCount(); ++k) {
        Row* grandchild = RowOf(child->child(k));
        grandchild->setText(kRadiusColumn, shown);
        if (grandchild->atom) grandchild->atom->radius = value;
      }
    }
  }
  treeWidget->viewport()->update();
  ApplyStyles();
}

// The handlers change atoms behind the object's back, so each path that edits one has to end with
// this call.
void TSiteBrowser::ApplyStyles() {
  if (crystalObject) crystalObject->UpdateAtomStyles();
}
