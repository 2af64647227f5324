// As a user: silicon and germanium open in crystal windows, New Interface with
// B = Ge and OK, then More Options and Edit accepted as they open, and a
// screenshot of the interface window (interface-si-ge.png in the test's
// working folder).

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "crystalwindow/TCrystalWindow.h"
#include "tests/interfacewindow/SectionWindowTestSupport.h"

namespace sectionwindowtest {
namespace {

// Runs `answer` on the modal dialog once it shows.
void WhenDialogShows(std::function<void(QDialog&)> answer) {
  QTimer::singleShot(0, [answer] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    answer(*dialog);
  });
}

void PressOk(QDialog& dialog) {
  auto* box = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
  ASSERT_NE(box, nullptr);
  box->button(QDialogButtonBox::Ok)->click();
}

TEST_F(SectionWindowTest, UserJoinsSiliconAndGermanium) {
  auto* si = new TCrystalWindow(Silicon().release(), QString());
  auto* ge = new TCrystalWindow(Germanium().release(), QString());
  windows.push_back(si);
  windows.push_back(ge);
  MakeFrontWindow(si);

  WhenDialogShows([](QDialog& dialog) {
    auto* b = dialog.findChild<QComboBox*>(QStringLiteral("chooseCrystalB"));
    ASSERT_NE(b, nullptr);
    int ge = -1;
    for (int i = 0; i < b->count(); ++i)
      if (b->itemText(i).contains("Ge")) ge = i;
    ASSERT_GE(ge, 0);
    b->setCurrentIndex(ge);
    PressOk(dialog);
  });
  Dispatch("nwIn");
  auto opened = Open<TInterfaceWindow>();
  ASSERT_EQ(opened.size(), 1u);
  TInterfaceWindow* w = opened[0];
  EXPECT_EQ(w->windowTitle(), "Interface Si-Ge");
  EXPECT_EQ(w->infoLine->text().trimmed(), "Interface between Si : Ge W = 50.00 , H = 50.00, D = 5.66");
  EXPECT_GT(w->interfaceObject->screenAtomCount, 0);

  const int atoms = w->interfaceObject->screenAtomCount;
  WhenDialogShows([](QDialog& dialog) { PressOk(dialog); });
  Dispatch("edIn");  // More Options, accepted unchanged: rebuilt alike
  EXPECT_EQ(w->interfaceObject->screenAtomCount, atoms);
  EXPECT_TRUE(w->infoLine->text().startsWith("Interface between Si : Ge W = 50.00"));

  WhenDialogShows([](QDialog& dialog) { PressOk(dialog); });
  Dispatch("edXs");  // Edit, accepted unchanged: nothing rebuilt
  EXPECT_EQ(w->interfaceObject->screenAtomCount, atoms);
  EXPECT_TRUE(ScriptedMessages().messages().empty());

  const QImage shot = w->grab().toImage();
  ASSERT_FALSE(shot.isNull());
  EXPECT_TRUE(shot.save(QDir::current().filePath("interface-si-ge.png")));
  // Atoms were drawn: the picture is not one colour.
  const QImage area = w->drawingArea->grab().toImage();
  QSet<QRgb> colours;
  for (int y = 0; y < area.height(); y += 7)
    for (int x = 0; x < area.width(); x += 7) colours.insert(area.pixel(x, y));
  EXPECT_GT(colours.size(), 3);
}

}  // namespace
}  // namespace sectionwindowtest
