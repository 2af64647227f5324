#pragma once
// BorderLayout: places items along the four borders of a rectangle and one item
// in the space left in the middle. North items stack down from the top, South
// items up from the bottom, West items side by side from the left, East items
// from the right. The layout owns its items.

#include <QLayout>
#include <QList>
#include <QRect>
#include <QSize>

class BorderLayout : public QLayout {
 public:
  enum Position { West = 0, North = 1, South = 2, East = 3, Center = 4 };
  enum SizeType { MinimumSize = 0, SizeHint = 1 };

  BorderLayout(QWidget* parent, int margin = 0, int spacing = -1);
  explicit BorderLayout(int spacing = -1);
  ~BorderLayout() override;

  void addItem(QLayoutItem* item) override;  // at West
  Qt::Orientations expandingDirections() const override;
  QSize minimumSize() const override;
  void setGeometry(const QRect& rect) override;
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  int count() const override;
  bool hasHeightForWidth() const override;
  QSize sizeHint() const override;

  void add(QLayoutItem* item, Position position);
  void addWidget(QWidget* widget, Position position);

 private:
  struct ItemWrapper {
    QLayoutItem* item;
    Position position;
  };
  // Heights of North, South and Center items add up, widths of West, East and
  // Center items; both sums start at -1, so an empty layout is (-1, -1).
  QSize calculateSize(SizeType type) const;

  QList<ItemWrapper> list;
};
