/*
 * Keeps a flat list of items, each tagged with a position, and turns it into geometry in two
 * passes. North and South items claim their heights first, then West and East items share the
 * height left, and Center takes the remainder. Within one side the order of insertion decides the
 * stacking, the first item lying nearest the border. The size queries walk the same list.
 */
#include "app/BorderLayout.h"

#include <QWidgetItem>

BorderLayout::BorderLayout(QWidget* parent, int margin, int spacing) : QLayout(parent) {
  setContentsMargins(margin, margin, margin, margin);
  setSpacing(spacing);
}

BorderLayout::BorderLayout(int spacing) { setSpacing(spacing); }

// takeAt returns null once the list is empty, which ends the loop. Deleting a QWidgetItem leaves
// its widget alone; the widget belongs to its parent.
BorderLayout::~BorderLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void BorderLayout::addItem(QLayoutItem* item) { add(item, West); }

void BorderLayout::add(QLayoutItem* item, Position position) { list.append({item, position}); }

void BorderLayout::addWidget(QWidget* widget, Position position) {
  // QWidgetItem doesn't reparent the widget, so the layout has to adopt it here.
  addChildWidget(widget);
  add(new QWidgetItem(widget), position);
}

Qt::Orientations BorderLayout::expandingDirections() const { return Qt::Horizontal | Qt::Vertical; }

bool BorderLayout::hasHeightForWidth() const { return false; }

int BorderLayout::count() const { return int(list.size()); }

QLayoutItem* BorderLayout::itemAt(int index) const {
  // Qt walks a layout by raising the index until it gets null, so an index past the end must give
  // null.
  if (index < 0 || index >= list.size()) return nullptr;
  return list.at(index).item;
}

QLayoutItem* BorderLayout::takeAt(int index) {
  if (index < 0 || index >= list.size()) return nullptr;
  // Ownership of the item passes to the caller.
  return list.takeAt(index).item;
}

QSize BorderLayout::minimumSize() const { return calculateSize(MinimumSize); }

QSize BorderLayout::sizeHint() const { return calculateSize(SizeHint); }

void BorderLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  if (list.isEmpty()) return;
  const int s = spacing();
  const int x = rect.x(), y = rect.y(), width = rect.width(), height = rect.height();

  // Center waits until both passes are done, because its size depends on all four sides.
  ItemWrapper* center = nullptr;
  int north = 0, south = 0;
  for (ItemWrapper& w : list) {
    QLayoutItem* item = w.item;
    if (w.position == Center) {
      center = &w;
    } else if (w.position == North) {
      item->setGeometry(QRect(x, north, width, item->sizeHint().height()));
      north += item->geometry().height() + s;
    } else if (w.position == South) {
      // The size is set first and the height read back, then the item is moved. With y 0, height
      // 300, spacing 6 and two items 20 high, south becomes 26 and then 52, so the tops lie at 280
      // and 254 with a gap of 6 between the items.
      item->setGeometry(QRect(item->geometry().x(), item->geometry().y(), width, item->sizeHint().height()));
      south += item->geometry().height() + s;
      QRect g = item->geometry();
      g.moveTo(x, y + height - south + s);
      item->setGeometry(g);
    }
  }

  // Each sum already holds one spacing per item, so the gaps next to the middle are included.
  const int centerHeight = height - north - south;
  int west = 0, east = 0;
  for (ItemWrapper& w : list) {
    QLayoutItem* item = w.item;
    if (w.position == West) {
      item->setGeometry(QRect(x + west, north, item->sizeHint().width(), centerHeight));
      west += item->geometry().width() + s;
    } else if (w.position == East) {
      item->setGeometry(QRect(item->geometry().x(), item->geometry().y(), item->sizeHint().width(), centerHeight));
      east += item->geometry().width() + s;
      QRect g = item->geometry();
      g.moveTo(x + width - east + s, north);
      item->setGeometry(g);
    }
  }
  if (center) center->item->setGeometry(QRect(west, north, width - east - west, centerHeight));
}

// For a North item of 80x20 and a Center item of 200x100 the result is 199x119: North adds only
// its height.
QSize BorderLayout::calculateSize(SizeType type) const {
  QSize total(-1, -1);
  for (const ItemWrapper& w : list) {
    const QSize size = type == MinimumSize ? w.item->minimumSize() : w.item->sizeHint();
    if (w.position == North || w.position == South || w.position == Center) total.rheight() += size.height();
    if (w.position == West || w.position == East || w.position == Center) total.rwidth() += size.width();
  }
  return total;
}
