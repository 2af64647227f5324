// The drawable object base: positioning, hit tests, conversions through a
// drawing area, a window or the object's own magnification, copies and list
// membership.
#include <gtest/gtest.h>

#include <QRegion>
#include <cstring>
#include <vector>

#include "core/TObjectList.h"
#include "app/TWindow.h"
#include "core/TObject.h"
#include "drawing/TDrawingArea.h"
#include "tests/common/TestSupport.h"

namespace {

TEST(CoreObject, DefaultsAndKind) {
  TObject o;
  EXPECT_EQ(o.GetObjectType(), FourCC("tobj"));
  // The four characters are packed with the first one in the highest byte: t, o, b, j are 74, 6f,
  // 62, 6a.
  EXPECT_EQ(o.GetObjectType(), 0x746f626au);
  for (QPoint p : {QPoint(0, 0), QPoint(-1, -1), QPoint(1, 1)}) EXPECT_FALSE(o.InObject(p));
  EXPECT_EQ(o.GetMagnification(), 1.0);
  EXPECT_TRUE(o.IsDeletedWithList());
  TObjectList list;
  TObject inList(&list);
  EXPECT_EQ(*inList.GetBounds(), TRect(0, 0, 0, 0));
  EXPECT_EQ(inList.ownerList, &list);
  EXPECT_EQ(list.count, 0);  // it does not add itself
  // The constructor set ownerList without adding the object. It is cleared here so that the
  // destructor, which unlinks an object from its list, does not look for it in a list that never
  // held it.
  inList.ownerList = nullptr;
}

TEST(CoreObject, Positioning) {
  struct {
    const char* what;
    // A plain function pointer is enough because none of the lambdas below captures anything.
    void (*act)(TObject&);
    TRect expected;
  } cases[] = {
      {"PositionCenter(100, 50)", [](TObject& o) { o.PositionCenter(100, 50); }, TRect(95, 40, 105, 60)},
      {"PositionTopLeft(5, 7): top first", [](TObject& o) { o.PositionTopLeft(5, 7); }, TRect(7, 5, 17, 25)},
      {"Size(4, 6) about the centre", [](TObject& o) { o.Size(4, 6); }, TRect(3, 7, 7, 13)},
      {"Shift(-3, 2)", [](TObject& o) { o.Shift(-3, 2); }, TRect(-3, 2, 7, 22)},
      {"SetRect of four shorts", [](TObject& o) { o.SetRect(1, 2, 3, 4); }, TRect(1, 2, 3, 4)},
  };
  // Each action starts from a new object 10 wide and 20 high. TRect takes left, top, right,
  // bottom, so PositionTopLeft(5, 7) gives left 7 and top 5. Size(4, 6) keeps the centre at (5,
  // 10), which leads to 3 to 7 across and 7 to 13 down.
  for (const auto& c : cases) {
    TObject o;
    o.bounds = TRect(0, 0, 10, 20);
    c.act(o);
    EXPECT_EQ(o.bounds, c.expected) << c.what;
  }
}

TEST(CoreObject, HitTests) {
  TObject o;
  o.bounds = TRect(10, 0, 20, 5);
  QPoint edge(20, 5), outside(21, 5);
  EXPECT_TRUE(o.InObject(edge));  // edges included
  EXPECT_FALSE(o.InObject(outside));
  TRect r(0, 0, 10, 10);  // right edge exclusive: x = 10 is not in it
  EXPECT_FALSE(o.InRect(r));
  TRect r2(0, 0, 11, 10);
  // An overlap is enough: the object reaches x = 20, well beyond this rectangle, and one shared
  // column counts.
  EXPECT_TRUE(o.InRect(r2));
}

TEST(CoreObject, ConversionsWithoutAreaOrWindowUseTheMagnification) {
  TObject o;
  o.SetMagnification(2);
  // The argument type chooses the overload. Doubles keep their fraction, while ints are rounded
  // half away from zero, so a screen value of 3 at magnification 2 gives 1.5 as a double and 2 as
  // an int.
  EXPECT_EQ(o.ObjectToScreenX(2.5), 5.0);
  EXPECT_EQ(o.ObjectToScreenX(3), 6);
  EXPECT_EQ(o.ScreenToObjectX(3), 2);  // inear(1.5)
  EXPECT_EQ(o.ScreenToObjectY(-3), -2);
  EXPECT_EQ(o.ScreenToObjectY(3.0), 1.5);
  QPoint p(7, 9);
  o.ObjectToScreen(p);
  EXPECT_EQ(p, QPoint(7, 9));  // points unchanged
  FPoint3D q(1, 2, 3);
  EXPECT_EQ(o.ObjectToScreen(q), q);
  // The factor multiplies the current magnification, 2 * 1.5 = 3, whereas SetMagnification
  // replaces it.
  o.ChangeMagnification(1.5);
  EXPECT_EQ(o.GetMagnification(), 3.0);
}

TEST(CoreObject, ConversionsGoToTheDrawingAreaFirst) {
  TWindow window;
  // The window gets a different magnification and a pan, so a conversion that went to it instead
  // of the area would give visibly wrong numbers.
  window.magnification = 4;
  window.panX = 100;
  TDrawingArea area(&window);
  area.SetMagnification(2);
  area.SetOrigin(QPointF(10, 20));
  TObject o;
  // This one call sets both links, the area and the window behind it.
  o.SetParentWidget(&area);
  EXPECT_EQ(o.drawingArea, &area);
  EXPECT_EQ(o.window, &window);  // the area's parent
  EXPECT_EQ(o.GetMagnification(), 2.0);

  struct {
    // The rule is object * 2 + origin: 1.5 gives 3 + 10 = 13 across and 3 + 20 = 23 down. The way
    // back must restore the object value exactly.
    double object, screenX, screenY;
  } singles[] = {{0, 10, 20}, {1.5, 13, 23}, {-5, 0, 10}};
  for (const auto& s : singles) {
    EXPECT_EQ(o.ObjectToScreenX(s.object), s.screenX);
    EXPECT_EQ(o.ObjectToScreenY(s.object), s.screenY);
    EXPECT_EQ(o.ScreenToObjectX(s.screenX), s.object);
    EXPECT_EQ(o.ScreenToObjectY(s.screenY), s.object);
  }
  QPoint p(3, 4);
  o.ObjectToScreen(p);
  EXPECT_EQ(p, QPoint(16, 28));
  o.ScreenToObject(p);
  EXPECT_EQ(p, QPoint(3, 4));
  // Whole-number points do not survive every round trip: (11, 20) becomes (1, 0), which maps
  // forward to (12, 20).
  QPoint odd(11, 20);
  o.ScreenToObject(odd);  // (0.5, 0) rounds away from zero
  EXPECT_EQ(odd, QPoint(1, 0));
  TRect r(0, 0, 5, 5);
  o.ObjectToScreen(r);
  EXPECT_EQ(r, TRect(10, 20, 20, 30));
  FRect f;
  f.top = 1;
  f.left = 2;
  f.bottom = 3;
  f.right = 4;
  o.ObjectToScreen(f);
  // Top and bottom use the vertical origin, 1 * 2 + 20 = 22, and left and right the horizontal
  // one, 2 * 2 + 10 = 14.
  EXPECT_EQ(f.top, 22);
  EXPECT_EQ(f.left, 14);
  EXPECT_EQ(f.bottom, 26);
  EXPECT_EQ(f.right, 18);
  QRectF rf(1, 1, 2, 3);
  o.ObjectToScreen(rf);
  // QRectF holds a corner and a size. The corner is scaled and moved to (12, 22), but the size is
  // just scaled, from 2 by 3 to 4 by 6.
  EXPECT_EQ(rf, QRectF(12, 22, 4, 6));
  FPoint3D q(1, 2, 3);
  EXPECT_EQ(o.ObjectToScreen(q), q);  // unchanged in the base drawing area
}

TEST(CoreObject, ConversionsGoToTheWindowWithoutAnArea) {
  TWindow window;
  window.magnification = 0.5;
  window.panX = -4;
  window.panY = 6;
  TObject o(&window);
  EXPECT_EQ(o.drawingArea, nullptr);
  EXPECT_EQ(o.GetMagnification(), 0.5);
  // The window scales first and then adds its pan: 10 * 0.5 - 4 = 1 across and 10 * 0.5 + 6 = 11
  // down.
  EXPECT_EQ(o.ObjectToScreenX(10.0), 1.0);
  EXPECT_EQ(o.ObjectToScreenY(10), 11);
  EXPECT_EQ(o.ScreenToObjectX(1.0), 10.0);
  QRect qr(QPoint(3, 3), QPoint(9, 9));
  // The other corner goes from (9, 9) to (0.5, 10.5) and is cut to (0, 10). This differs from the
  // points converted through an area, which are rounded.
  o.ObjectToScreen(qr);  // corners truncated toward zero: (-2.5, 7.5) -> (-2, 7)
  EXPECT_EQ(qr, QRect(QPoint(-2, 7), QPoint(0, 10)));
  EXPECT_EQ(ObjectWindowOf(&window), &window);
  EXPECT_EQ(ObjectWindowOf(nullptr), nullptr);
  QWidget plain;
  // A widget that is not a TWindow gives null, just as a null pointer does, and its window kind is
  // 0.
  EXPECT_EQ(ObjectWindowOf(&plain), nullptr);
  EXPECT_EQ(WindowKindOf(&plain), 0u);
}

// Two copies are made, one by Copy() and one by the copy constructor, and the source is deleted
// before either is read. A copy that shared the source's info or region would then point at freed
// memory.
TEST(CoreObject, CopiesOwnTheirInfoAndRegion) {
  auto* src = new TObject;
  src->bounds = TRect(1, 2, 3, 4);
  src->objectType = FourCC("line");
  src->magnification = 2.5;
  src->SetInfo("Distance = 2.5 A");
  src->region = new QRegion(0, 0, 5, 5);
  src->selected = true;
  src->keyPressHook = [](TObject*, QKeyEvent*) { return true; };
  EXPECT_EQ(src->info->owner, src);

  // Copy() returns a heap object that the test has to delete; the other copy lives on the stack.
  TObject* copy = src->Copy();
  TObject constructed(*src);
  delete src;
  for (TObject* c : {copy, &constructed}) {
    EXPECT_EQ(c->bounds, TRect(1, 2, 3, 4));
    EXPECT_EQ(c->GetObjectType(), FourCC("line"));
    EXPECT_EQ(c->magnification, 2.5);
    // The selection and the hooks belong to the one object and are reset in a copy, while the
    // bounds, type, magnification, info text and region carry over.
    EXPECT_FALSE(c->selected);
    EXPECT_EQ(c->keyPressHook, nullptr);
    char text[256];
    c->GetObjectInfoText(text);
    EXPECT_STREQ(text, "Distance = 2.5 A");
    ASSERT_NE(c->region, nullptr);
    EXPECT_EQ(*c->region, QRegion(0, 0, 5, 5));
  }
  delete copy;
}

TEST(CoreObject, InfoTextIsBoundedAndShownOnTheStatusLine) {
  std::string longText(400, 'x');
  TObjectInfo info(longText.c_str());
  // 400 characters are cut to 255, which leaves room for the terminator in a 256-byte buffer such
  // as the ones passed to GetObjectInfoText.
  EXPECT_EQ(std::strlen(info.text), 255u);
  TObjectInfo empty(nullptr);
  EXPECT_STREQ(empty.text, "");
  TObject o;
  // The buffer starts with other text to show that an object without info still writes an empty
  // string instead of leaving it as it was.
  char buffer[256] = "junk";
  o.GetObjectInfoText(buffer);
  EXPECT_STREQ(buffer, "");
  o.SetInfo("Cu 1 at 0.0 0.0 0.0");
  o.ShowInfo();
  EXPECT_EQ(ScriptedMessages().texts(TUserMessageKind::Status), std::vector<QString>{"Cu 1 at 0.0 0.0 0.0"});
}

TEST(CoreObject, HooksReceiveTheEvents) {
  TObject o;
  EXPECT_FALSE(o.keyPressEvent(nullptr));
  // Being static, the counter can be reached from the lambdas without a capture.
  static int calls = 0;
  o.keyPressHook = [](TObject*, QKeyEvent*) { ++calls; return true; };
  o.mousePressHook = [](TObject*, QMouseEvent*, int tool) { calls += tool; return tool == 8; };
  EXPECT_TRUE(o.keyPressEvent(nullptr));
  EXPECT_TRUE(o.mousePressEvent(nullptr, 8));
  EXPECT_FALSE(o.mousePressEvent(nullptr, 1));
  // The key hook adds 1 and the two mouse calls add their tool numbers, 8 and 1. The first key
  // event came before a hook was set and added nothing.
  EXPECT_EQ(calls, 10);
}

// Counts its living instances, so the list tests can see exactly when an object is deleted. The
// owned flag is what IsDeletedWithList() returns and so decides whether a list may delete the
// object.
struct Counted : TObject {
  static int alive;
  bool owned;
  explicit Counted(bool o = true) : owned(o) { ++alive; }
  ~Counted() override { --alive; }
  bool IsDeletedWithList() override { return owned; }
};
int Counted::alive = 0;

// The list counts positions in two directions: GetListObject(0) is the oldest object, but
// RemoveObject(0) takes the newest. GetFirstObject and GetLastObject both return the newest.
// Mixing the two directions would remove the wrong object.
TEST(CoreObjectList, OrderAndLookUps) {
  TObjectList list;
  auto *a = new Counted, *b = new Counted, *c = new Counted;
  b->objectType = FourCC("line");
  c->objectType = FourCC("line");
  list.AddObject(a);
  list.AddObject(b);
  list.AddObject(c);
  EXPECT_EQ(list.count, 3);
  EXPECT_EQ(list.GetListObject(0), a);  // from the oldest
  EXPECT_EQ(list.GetListObject(2), c);
  EXPECT_EQ(list.GetListObject(3), nullptr);
  EXPECT_EQ(list.GetFirstObject(), c);
  EXPECT_EQ(list.GetLastObject(), c);
  EXPECT_EQ(list.GetObjectOfType(FourCC("line")), c);  // newest first
  // The second argument is the number of matches to skip, so 1 gives the older of the two lines
  // and 2 finds none.
  EXPECT_EQ(list.GetObjectOfType(FourCC("line"), 1), b);
  EXPECT_EQ(list.GetObjectOfType(FourCC("line"), 2), nullptr);
  EXPECT_EQ(list.NumberOfObjectsOfType(FourCC("tobj")), 1);
  list.RemoveObject(0);  // from the newest: c, deleted
  EXPECT_EQ(Counted::alive, 2);
  EXPECT_EQ(list.count, 2);
  EXPECT_EQ(list.GetLastObject(), b);
}

TEST(CoreObjectList, DeletingAnObjectTakesItOutOfItsList) {
  Counted::alive = 0;
  // Not owned by lists, so the test must delete it itself at the end.
  Counted* keep = new Counted(false);
  {
    TObjectList list;
    auto *a = new Counted, *b = new Counted;
    list.AddObject(a);
    list.AddObject(b);
    list.AddObject(keep);
    delete b;  // ~TObject unlinks it
    EXPECT_EQ(list.count, 2);
    EXPECT_FALSE(list.FindObject(b));
    EXPECT_EQ(list.GetListObject(0), a);
    EXPECT_EQ(list.GetListObject(1), keep);
    // Removing by pointer deletes just owned objects. This one loses its link to the list but
    // lives on, so two instances remain: a and keep.
    list.RemoveObject(keep);  // not owned: survives
    EXPECT_EQ(keep->ownerList, nullptr);
    EXPECT_EQ(Counted::alive, 2);
    // It goes back in so that the list's destructor also meets an object it may not delete. That
    // destructor must clear the link, or keep would be left pointing at a list that is gone.
    list.AddObject(keep);
    // The list's destructor deletes a only; keep is not deleted with lists.
  }
  EXPECT_EQ(Counted::alive, 1);
  EXPECT_EQ(keep->ownerList, nullptr);
  delete keep;
  EXPECT_EQ(Counted::alive, 0);
}

// A list of 32,768 objects or more (a long image series) keeps its count and
// finds every object by position; a 16-bit count would wrap to -32768 there.
TEST(CoreObjectList, ListsBeyond32767ObjectsKeepTheirCountAndPositions) {
  Counted::alive = 0;
  // The largest 16-bit signed count, the first one beyond it, and one that would not fit in 16
  // unsigned bits either.
  constexpr int kCounts[] = {32767, 32768, 70000};
  for (const int n : kCounts) {
    SCOPED_TRACE(n);
    {
      TObjectList list;
      std::vector<Counted*> objects;
      for (int i = 0; i < n; ++i) {
        objects.push_back(new Counted);
        list.AddObject(objects.back());
      }
      ASSERT_EQ(list.count, n);
      EXPECT_EQ(list.GetListObject(0), objects.front());
      EXPECT_EQ(list.GetListObject(n - 1), objects.back());
      EXPECT_EQ(list.GetListObject(n), nullptr);
      EXPECT_EQ(list.GetListObject(-1), nullptr);
      // Every position, in order: a linear walk, not one per position.
      bool inOrder = true;
      // The results are gathered in one flag, so a failure gives one message and not one per
      // position.
      for (int i = 0; i < n; ++i) inOrder = inOrder && list.GetListObject(i) == objects[size_t(i)];
      EXPECT_TRUE(inOrder);
      // Removals and additions keep the positions right.
      delete objects[100];  // ~TObject unlinks it
      // Both removals delete their object, so objects holds two dangling pointers until the next
      // two lines drop the same entries: index 100 and the last.
      list.RemoveObject(0);  // the newest
      objects.erase(objects.begin() + 100);
      objects.pop_back();
      auto* added = new Counted;
      list.AddObject(added);
      objects.push_back(added);
      // Two objects went and one came, so n - 1 remain and the newest sits at position n - 2.
      ASSERT_EQ(list.count, n - 1);
      // Positions 99 and 100 lie on either side of the gap. The object formerly at 101 must now be
      // found at 100.
      EXPECT_EQ(list.GetListObject(99), objects[99]);
      EXPECT_EQ(list.GetListObject(100), objects[100]);
      EXPECT_EQ(list.GetListObject(n - 2), added);
      EXPECT_EQ(Counted::alive, n - 1);
    }
    EXPECT_EQ(Counted::alive, 0);
  }
}

}  // namespace
