/*
 * Checks where the border layout places its items and which sizes it reports, by calling
 * setGeometry directly and never showing a window. The expected rectangles are worked out from the
 * item sizes and the spacing. Hinted widgets can be stretched, while Sized ones also carry a
 * minimum, which the size test needs.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include "app/BorderLayout.h"

namespace {
// A widget that asks for a size but takes whatever it is given.
struct Hinted : QWidget {
  QSize hint;
  Hinted(QWidget* parent, int w, int h) : QWidget(parent), hint(w, h) {}
  QSize sizeHint() const override { return hint; }
};

// A plain QWidget has no valid size hint of its own; its layout item raises the hint to the fixed
// minimum.
QWidget* Sized(QWidget* parent, int w, int h) {
  auto* widget = new QWidget(parent);
  widget->setFixedSize(w, h);  // size hint and minimum size both w x h
  return widget;
}
}  // namespace

TEST(BorderLayout, EmptyLayoutReportsTheInvalidSize) {
  QWidget host;
  BorderLayout layout(nullptr, 0, 5);
  EXPECT_EQ(layout.minimumSize(), QSize(-1, -1));
  EXPECT_EQ(layout.sizeHint(), QSize(-1, -1));
  // Placing without items must also work and add none.
  layout.setGeometry(QRect(0, 0, 100, 100));
  EXPECT_EQ(layout.count(), 0);
  EXPECT_EQ(layout.itemAt(0), nullptr);
}

TEST(BorderLayout, BordersAndCentreShareTheRectangle) {
  QWidget host;
  auto* layout = new BorderLayout(&host, 0, 4);
  QWidget* n1 = new Hinted(&host, 30, 20);
  QWidget* n2 = new Hinted(&host, 30, 10);
  QWidget* s = new Hinted(&host, 30, 15);
  QWidget* w = new Hinted(&host, 25, 30);
  QWidget* e = new Hinted(&host, 35, 30);
  QWidget* c1 = new Hinted(&host, 10, 10);
  QWidget* c2 = new Hinted(&host, 10, 10);
  layout->addWidget(n1, BorderLayout::North);
  layout->addWidget(s, BorderLayout::South);
  layout->addWidget(n2, BorderLayout::North);
  layout->addWidget(w, BorderLayout::West);
  layout->addWidget(c1, BorderLayout::Center);
  layout->addWidget(e, BorderLayout::East);
  layout->addWidget(c2, BorderLayout::Center);
  // Taken before the layout runs, because the first centre item should keep whatever geometry it
  // had.
  const QRect old = c1->geometry();
  layout->setGeometry(QRect(0, 0, 200, 150));
  // Each border item takes its size plus the spacing of 4: north is 38, south 19, and 150 - 38 -
  // 19 leaves 93.
  const int north = 20 + 4 + 10 + 4, south = 15 + 4, middle = 150 - north - south;
  EXPECT_EQ(n1->geometry(), QRect(0, 0, 200, 20));
  EXPECT_EQ(n2->geometry(), QRect(0, 24, 200, 10)) << "stacked under the first with the spacing";
  EXPECT_EQ(s->geometry(), QRect(0, 150 - 15, 200, 15));
  EXPECT_EQ(w->geometry(), QRect(0, north, 25, middle));
  EXPECT_EQ(e->geometry(), QRect(200 - 35, north, 35, middle));
  // The centre starts at 29 and is 200 - 39 - 29 = 132 wide.
  EXPECT_EQ(c2->geometry(), QRect(25 + 4, north, 200 - (35 + 4) - (25 + 4), middle));
  EXPECT_EQ(c1->geometry(), old) << "only the last centre item is placed";
}

TEST(BorderLayout, SizesAddUpPerDirectionFromMinusOne) {
  BorderLayout layout(nullptr, 0, 0);
  QWidget host;
  layout.addWidget(Sized(&host, 10, 20), BorderLayout::North);
  layout.addWidget(Sized(&host, 30, 40), BorderLayout::West);
  layout.addWidget(Sized(&host, 50, 60), BorderLayout::Center);
  // North adds only its height, West only its width and Center both, so the result is 79 by 79;
  // North's width of 10 does not count.
  EXPECT_EQ(layout.sizeHint(), QSize(-1 + 30 + 50, -1 + 20 + 60));
  EXPECT_EQ(layout.minimumSize(), layout.sizeHint());
}

TEST(BorderLayout, PlainAddGoesWestAndTakeAtHandsOverTheItem) {
  QWidget host;
  auto* layout = new BorderLayout(&host, 2, 0);
  QWidget* w = new Hinted(&host, 10, 10);
  layout->addItem(new QWidgetItem(w));
  layout->setGeometry(QRect(0, 0, 100, 80));
  EXPECT_EQ(w->geometry(), QRect(0, 0, 10, 80)) << "West: from the left, the whole height";
  EXPECT_EQ(layout->itemAt(-1), nullptr);
  // count() is one past the last index, so nothing is taken.
  EXPECT_EQ(layout->takeAt(layout->count()), nullptr);
  QLayoutItem* item = layout->takeAt(0);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->widget(), w);
  EXPECT_EQ(layout->count(), 0);
  // Taking the item passes its ownership to the test; deleting it leaves the widget to the host.
  delete item;
}
