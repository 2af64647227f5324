/*
 * Shows a crystal's polyhedron types as tree rows and writes edits of them back to the crystal.
 * FillTree copies each type's style into a row; clicks and the slider change the row, and
 * updatePolyhedra then copies all type rows back and refreshes the crystal. Since rows hold bare
 * pointers into the crystal's list, the entry points first compare that list with the snapshot in
 * known and rebuild the tree if it differs. The ready flag keeps the handlers idle while the tree
 * is being refilled.
 */
#include "dialogs/TEditPolyhedraStyleDialog.h"

#include <QHeaderView>
#include <algorithm>
#include <QMetaObject>
#include <QPainter>
#include <QPushButton>
#include <QSlider>

#include "core/Colors.h"
#include "core/ElementTables.h"
#include "core/Numerics.h"
#include "core/Painter.h"
#include "core/TCoordinationShape.h"
#include "core/UserMessages.h"
#include "crystal/TCrystal.h"
#include "dialogs/ViewDialogFields.h"
#include "ui_TEditPolyhedraStyleDialog.h"

namespace {

using Row = TPolyhedraStyleTreeWidgetItem;

QString Symbol(int z) { return QString::fromLatin1(ElementSymbol(z) ? ElementSymbol(z) : ""); }

// The downcast holds because FillTree creates the tree's items as Row objects; a null item stays
// null.
Row* RowOf(QTreeWidgetItem* item) { return static_cast<Row*>(item); }

// Compares addresses only and never reads through shape, so it can be asked about a type that has
// already been freed.
bool Holds(TCrystal* crystal, const TCoordinationShape* shape) {
  if (!crystal || !shape) return false;
  for (auto* node = crystal->coordinationShapes.first; node; node = node->next)
    if (node->item == shape) return true;
  return false;
}

// Derives an element row's box from its children: two checked and one unchecked give
// PartiallyChecked, and one partially checked child settles it at once. A row without children
// comes out as Checked.
Qt::CheckState Combined(QTreeWidgetItem* row) {
  int checked = 0, unchecked = 0;
  for (int i = 0; i < row->childCount(); ++i) {
    const Qt::CheckState s = row->child(i)->checkState(TEditPolyhedraStyleDialog::kShowColumn);
    if (s == Qt::Checked) ++checked;
    else if (s == Qt::Unchecked) ++unchecked;
    else return Qt::PartiallyChecked;
  }
  if (unchecked == 0) return Qt::Checked;
  if (checked == 0) return Qt::Unchecked;
  return Qt::PartiallyChecked;
}

}  // namespace

// ---- preview, icon and delegate

void TPolyhedraDisplayWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QRect r = rect();
  // A type the crystal has since freed is not drawn.
  if (polyhedron && crystal && !Holds(crystal, polyhedron)) polyhedron = nullptr;
  painter.fillRect(r, polyhedron ? Qt::black : Qt::white);
  painter.setPen(Qt::black);
  // A one-pixel outline is drawn one pixel past the rectangle's width and height, so the size is
  // reduced by one to keep the right and bottom edges inside the widget.
  painter.drawRect(r.adjusted(0, 0, -1, -1));
  if (polyhedron) polyhedron->DrawBasicShape(painter, r);
}

void TColorIcon::paint(QPainter* painter, QRect const& rect, QFlags<Qt::AlignmentFlag>, QIcon::Mode, QIcon::State) {
  if (painter) painter->fillRect(rect, QBrush(colour, Qt::SolidPattern));
}

// The swatch takes its colour from the row's background brush, not from the type, so painting
// never reads through the polyhedron pointer. Element rows get only the selection highlight.
void TPolyhedraTreeWidgetColumnDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                               const QModelIndex& index) const {
  if (option.state & QStyle::State_Selected) painter->fillRect(option.rect, option.palette.highlight());
  Row* row = dialog && dialog->sites ? dialog->sites->rowAt(index) : nullptr;
  if (!row || !row->polyhedron) return;
  QRect r = option.rect;
  InsetRect(&r, 4, 4);
  painter->save();
  painter->setPen(Qt::black);
  painter->setBrush(row->background(TEditPolyhedraStyleDialog::kColorColumn).color());
  painter->drawRect(r);
  painter->restore();
}

// ---- dialog

TEditPolyhedraStyleDialog::TEditPolyhedraStyleDialog(TCrystal* crystal, QWidget* parent)
    : QDialog(parent), form(new Ui::TEditPolyhedraStyleDialog), crystal(crystal) {
  form->setupUi(this);
  sites = form->sites;
  polyhedra = form->polyhedra;
  polyhedra->crystal = crystal;
  opacitySlider = form->opacitySlider;
  dismissButton = form->dismissButton;
  setWindowTitle(QStringLiteral("Polyhedra Editor for ") + QString::fromLatin1(crystal ? crystal->name : ""));
  FitWidthToTitle(this);
  // The window hides its editor; any other parent, the editor hides itself.
  if (parent && parent->metaObject()->indexOfSlot("dismissEditPolyhedra()") >= 0)
    connect(dismissButton, SIGNAL(clicked()), parent, SLOT(dismissEditPolyhedra()));
  else
    connect(dismissButton, &QPushButton::clicked, this, &QDialog::hide);
  // The view does not take ownership of a delegate, so the dialog is also passed as its parent and
  // deletes it.
  sites->setItemDelegateForColumn(kColorColumn, new TPolyhedraTreeWidgetColumnDelegate(this, this));
  const int widths[] = {100, 40, 40, 40, 40};
  for (int c = 0; c < 5; ++c) sites->setColumnWidth(c, widths[c]);
  sites->setEditTriggers(QAbstractItemView::NoEditTriggers);
  connect(sites, &QTreeWidget::itemClicked, this, &TEditPolyhedraStyleDialog::itemClicked);
  rebuild();
}

TEditPolyhedraStyleDialog::~TEditPolyhedraStyleDialog() { delete form; }

std::vector<TEditPolyhedraStyleDialog::Known> TEditPolyhedraStyleDialog::CurrentTypes() const {
  std::vector<Known> out;
  if (!crystal) return out;
  for (auto* node = crystal->coordinationShapes.first; node; node = node->next)
    if (TCoordinationShape* s = node->item)
      out.push_back({s, s->centralAtomNumber, s->ligandNumber, static_cast<int>(s->vertices.count)});
  return out;
}

// Order counts as well as content. Atomic numbers and vertex counts are compared besides the
// address because a new type may be allocated where a freed one was.
bool TEditPolyhedraStyleDialog::isStale() const {
  const std::vector<Known> now = CurrentTypes();
  if (now.size() != known.size()) return true;
  for (size_t i = 0; i < now.size(); ++i)
    if (now[i].polyhedron != known[i].polyhedron || now[i].central != known[i].central ||
        now[i].ligand != known[i].ligand || now[i].vertices != known[i].vertices)
      return true;
  return false;
}

bool TEditPolyhedraStyleDialog::RebuildIfStale() {
  if (!isStale()) return false;
  rebuild();
  return true;
}

// The crystal may have been rebuilt while the dialog was hidden, so the rows are checked before
// they appear.
void TEditPolyhedraStyleDialog::showEvent(QShowEvent* event) {
  RebuildIfStale();
  QDialog::showEvent(event);
}

// Deletes all rows, so any row pointer held by a caller is invalid afterwards. Callers of
// RebuildIfStale therefore return as soon as it reports true.
void TEditPolyhedraStyleDialog::rebuild() {
  ready = false;
  // Both pointers are dropped first: lastClicked refers to a row that clear deletes, and the
  // preview to a type that may be gone.
  lastClicked = nullptr;
  polyhedra->polyhedron = nullptr;
  sites->clear();
  FillTree();
  // The snapshot must follow FillTree, which may create vertices and so change the counts; one
  // taken earlier would make the fresh rows look stale at the next check.
  known = CurrentTypes();
  polyhedra->update();
  ready = true;
  const QList<Row*> rows = TypeRows();
  // Selects the first type to load the preview and slider. It needs ready to be true, and the new
  // snapshot keeps the staleness check inside itemClicked from rebuilding again.
  if (!rows.isEmpty()) itemClicked(rows.first(), kSiteColumn);
}

void TEditPolyhedraStyleDialog::FillTree() {
  if (!crystal) return;
  // The central elements in order of first occurrence, with their types.
  std::vector<std::pair<int, std::vector<TCoordinationShape*>>> byElement;
  for (auto* node = crystal->coordinationShapes.first; node; node = node->next) {
    TCoordinationShape* s = node->item;
    if (!s) continue;
    // The vertex count is both the coordination shown in the row and part of the snapshot, so
    // missing vertices are created before either is read.
    if (s->vertices.count == 0) s->createVerticesFromPlanes();
    auto it = std::find_if(byElement.begin(), byElement.end(),
                           [s](const auto& e) { return e.first == s->centralAtomNumber; });
    if (it == byElement.end()) byElement.push_back({s->centralAtomNumber, {s}});
    else it->second.push_back(s);
  }
  const Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
  auto typeRow = [&](TCoordinationShape* s) {
    auto* row = new Row;
    row->polyhedron = s;
    row->setFlags(flags);
    row->setText(kSiteColumn, Symbol(s->centralAtomNumber) + "-" + Symbol(s->ligandNumber));
    row->setText(kCoordinationColumn, QString::asprintf("%d", static_cast<int>(s->vertices.count)));
    row->setTextAlignment(kCoordinationColumn, Qt::AlignCenter);
    row->setCheckState(kShowColumn, s->shown ? Qt::Checked : Qt::Unchecked);
    QColor colour;
    ConvertRGBColorToQColor(&s->color, &colour);
    row->setBackground(kColorColumn, QBrush(colour, Qt::SolidPattern));
    row->setText(kOpacityColumn, QString::asprintf("%0.2f", s->opacity));
    row->setTextAlignment(kOpacityColumn, Qt::AlignCenter);
    return row;
  };
  // An element with one type gets a single top-level row. With two, say Al-O of coordination 4 and
  // 6, an "Al" row is added with both as children.
  for (auto& [element, types] : byElement) {
    if (types.size() == 1) {
      sites->addTopLevelItem(typeRow(types.front()));
      continue;
    }
    auto* row = new Row;
    row->setFlags(flags);
    row->setText(kSiteColumn, Symbol(element));
    for (TCoordinationShape* s : types) row->addChild(typeRow(s));
    // The box is computed once the children are attached, and the row is expanded only after
    // joining the tree, because setExpanded has no effect on an item without a view.
    row->setCheckState(kShowColumn, Combined(row));
    sites->addTopLevelItem(row);
    row->setExpanded(true);
  }
}

// Collects the rows that stand for a type, at either level, and leaves out element rows, whose
// polyhedron is null.
QList<TPolyhedraStyleTreeWidgetItem*> TEditPolyhedraStyleDialog::TypeRows() const {
  QList<Row*> rows;
  for (int i = 0; i < sites->topLevelItemCount(); ++i) {
    Row* top = RowOf(sites->topLevelItem(i));
    if (top->polyhedron) rows << top;
    for (int k = 0; k < top->childCount(); ++k) rows << RowOf(top->child(k));
  }
  return rows;
}

void TEditPolyhedraStyleDialog::itemClicked(QTreeWidgetItem* clickedItem, int column) {
  if (!ready || !clickedItem) return;
  if (RebuildIfStale()) return;  // the row stood for a type that is gone
  Row* row = RowOf(clickedItem);
  if (polyhedra->polyhedron != row->polyhedron) {
    polyhedra->polyhedron = row->polyhedron;
    polyhedra->update();
  }
  // The row must become current before the slider is set, because opacityChanged applies the value
  // to the tree's current item.
  sites->setCurrentItem(row);
  if (row->polyhedron) {
    const float opacity = row->text(kOpacityColumn).toFloat();
    opacitySlider->setValue(inear(opacity * 99.0f));  // runs opacityChanged when it moves
    if (column == kShowColumn) {
      if (QTreeWidgetItem* parent = row->parent()) parent->setCheckState(kShowColumn, Combined(parent));
      updatePolyhedra();
    } else if (column == kColorColumn && row == lastClicked) {
      QColor colour = row->background(kColorColumn).color();
      if (ChooseColor(&colour)) {
        row->setBackground(kColorColumn, QBrush(colour, Qt::SolidPattern));
        ConvertQColorToRGBColor(&colour, &row->polyhedron->color);
        polyhedra->update();
      }
      update();
      updatePolyhedra();
    }
  } else if (column == kShowColumn) {
    // An element row passes its state to all its children; anything other than Checked, including
    // PartiallyChecked, becomes Unchecked.
    const Qt::CheckState state = row->checkState(kShowColumn) == Qt::Checked ? Qt::Checked : Qt::Unchecked;
    row->setCheckState(kShowColumn, state);
    for (int k = 0; k < row->childCount(); ++k) row->child(k)->setCheckState(kShowColumn, state);
    updatePolyhedra();
  }
  lastClicked = row;
}

void TEditPolyhedraStyleDialog::opacityChanged(int value) {
  if (!ready) return;
  if (RebuildIfStale()) return;
  Row* row = RowOf(sites->currentItem());
  if (!row || !row->polyhedron) return;
  // Slider value 99 means opaque. Value 50 gives 0.505, shown as "0.51", and updatePolyhedra then
  // reads that text back, so the type ends up with 0.51.
  const float opacity = static_cast<float>(value) / 99.0f;
  row->setText(kOpacityColumn, QString::asprintf("%0.2f", opacity));
  row->polyhedron->opacity = opacity;
  polyhedra->update();
  updatePolyhedra();
}

// Treats the rows as the source: colour, visibility and opacity of every type are overwritten from
// them, so a change made only in the type is lost here. The staleness check comes first because
// the loop writes through the rows' pointers.
void TEditPolyhedraStyleDialog::updatePolyhedra() {
  if (!ready || !crystal) return;
  if (RebuildIfStale()) return;
  for (Row* row : TypeRows()) {
    TCoordinationShape* s = row->polyhedron;
    if (!s) continue;
    const QColor colour = row->background(kColorColumn).color();
    ConvertQColorToRGBColor(&colour, &s->color);
    s->shown = row->checkState(kShowColumn) == Qt::Checked;
    s->opacity = row->text(kOpacityColumn).toFloat();
  }
  crystal->UpdatePolyhedraStyles();
  crystal->UpdateWindow();
  raise();
}
