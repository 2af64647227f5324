// The "Create Movie" dialog: its fixed size, texts, the one checked axis, the
// tab order, and what the installed runner reports back to a recording window.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QTimer>

#include "core/MovieRecorder.h"
#include "movie/MovieLibrary.h"
#include "movie/TCreateMovieDialog.h"
#include "tests/common/TestSupport.h"

namespace {

TEST(CreateMovieDialog, FixedSizeTextsAndChoice) {
  TCreateMovieDialog dialog;
  EXPECT_EQ(dialog.windowTitle(), "Create Movie");
  EXPECT_EQ(dialog.objectName(), "TCreateMovieDialog");
  EXPECT_EQ(dialog.size(), QSize(333, 188));
  EXPECT_EQ(dialog.minimumSize(), QSize(333, 188));
  EXPECT_EQ(dialog.maximumSize(), QSize(333, 188));
  auto* group = dialog.findChild<QGroupBox*>("groupBox");
  ASSERT_TRUE(group);
  EXPECT_EQ(group->title(), "Axis of Rotation");
  EXPECT_EQ(group->geometry(), QRect(10, 0, 311, 141));
  auto* box = dialog.findChild<QDialogButtonBox*>("buttonBox");
  ASSERT_TRUE(box);
  EXPECT_EQ(box->geometry(), QRect(130, 150, 191, 32));
  EXPECT_EQ(box->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  const struct {
    const char* name;
    const char* text;
    bool checked;
  } buttons[] = {{"rotateX", "Rotate about X", false},
                 {"rotateY", "Rotate about Y", true},
                 {"rotateZ", "Rotate about Z", false},
                 {"rotateXYZ", "Rotate about y followed by x  followed by z", false},
                 {"rotate111", "Rotate about (1,1,1)", false}};
  for (const auto& b : buttons) {
    auto* button = dialog.findChild<QRadioButton*>(b.name);
    ASSERT_TRUE(button) << b.name;
    EXPECT_EQ(button->text(), b.text);
    EXPECT_EQ(button->isChecked(), b.checked) << b.name;
  }
  // One choice at a time.
  dialog.findChild<QRadioButton*>("rotateZ")->setChecked(true);
  EXPECT_FALSE(dialog.findChild<QRadioButton*>("rotateY")->isChecked());
  // The tab order: the three axes, then (past the other two axes) the buttons.
  QWidgetList stops;
  QWidget* x = dialog.findChild<QRadioButton*>("rotateX");
  for (QWidget* w = x; stops.size() < 20; w = w->nextInFocusChain()) {
    if (w->focusPolicy() & Qt::TabFocus) stops << w;
    if (w->nextInFocusChain() == x) break;
  }
  ASSERT_GE(stops.size(), 5);
  EXPECT_EQ(stops[1], dialog.findChild<QRadioButton*>("rotateY"));
  EXPECT_EQ(stops[2], dialog.findChild<QRadioButton*>("rotateZ"));
  EXPECT_TRUE(box->isAncestorOf(stops.last()));
}

TEST(CreateMovieDialog, InstalledRunnerReportsTheCheckedAxis) {
  InstallMovieLibrary();
  EXPECT_TRUE(IsMovieLibraryInstalled());
  const struct {
    const char* pick;  // null: cancel
    bool accepted;
    QStringList checked;
  } cases[] = {{"rotateXYZ", true, {"rotateXYZ"}}, {"", true, {"rotateY"}}, {nullptr, false, {}}};
  for (const auto& c : cases) {
    QTimer::singleShot(0, [&c] {
      auto* dialog = qobject_cast<TCreateMovieDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      if (!c.pick) return dialog->reject();
      if (*c.pick) dialog->findChild<QRadioButton*>(QString::fromLatin1(c.pick))->setChecked(true);
      dialog->accept();
    });
    QStringList checked{"stale"};
    EXPECT_EQ(RunCreateMovieDialog(nullptr, checked), c.accepted);
    EXPECT_EQ(checked, c.checked);
  }
  SetMovieRecorderMaker(nullptr);
  SetCreateMovieDialogRunner(nullptr);
  // Without a dialog the command says why and records nothing.
  QStringList checked;
  EXPECT_FALSE(RunCreateMovieDialog(nullptr, checked));
  ASSERT_EQ(ScriptedMessages().messages().size(), 1u);
  EXPECT_TRUE(ScriptedMessages().messages()[0].startsWith("Failed to initialize video export:\n"));
}

}  // namespace
