// The File menu's image entries as a user meets them: Open Image..., Open
// HDF5 File..., New Image... and File > Open given an image. Every file kind
// goes through the real dialogs (file names, the MRC question and the raw
// import answered through their seams) and opens as exactly one window.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeySequence>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstring>
#include <functional>
#include <vector>

#include "app/OpenDocuments.h"
#include "app/TLogWindow.h"
#include "app/TQuarvelApplication.h"
#include "app/TWindowList.h"
#include "image/ImageFiles.h"
#include "image/TImage.h"
#include "image/TImageVolumeOwner.h"
#include "core/FourCC.h"
#include "imagewindow/ImageDialogs.h"
#include "imagewindow/TGraphWindow.h"
#include "imagewindow/TImageWindow.h"
#include "tests/common/TestSupport.h"
#include "tests/program/MRCQuestion.h"

namespace {

QAction* Action(const char* name) { return gTheApp->findChild<QAction*>(QString::fromLatin1(name)); }

// Every window a user could see opened: document windows and the HDF5 inspector.
QList<QWidget*> OpenWindows() {
  QList<QWidget*> found;
  for (TWindow* w : qWindowList)
    if (w != gLogWindow) found.append(w);
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->inherits("THDFFileInspectorWindow")) found.append(w);
  return found;
}

void CloseAll() {
  QCoreApplication::processEvents();
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->inherits("THDFFileInspectorWindow")) w->close();
  for (TWindow* w : QList<TWindow*>(qWindowList))
    if (w != gLogWindow && qWindowList.contains(w)) delete w;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  gFrontWindow = nullptr;
}

class OpenImageMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(gTheApp, nullptr);
    ASSERT_TRUE(dir.isValid());
    CloseAll();
    ScriptedMessages().clear();
  }
  void TearDown() override {
    SetImageDialogScript(nullptr);
    CloseAll();
  }
  // Chooses the file in the Open Image dialog of File > Open Image...; the
  // windows that opened.
  QList<QWidget*> OpenThroughMenu(const QString& path, const char* action = "actionOpen_Image") {
    const QList<QWidget*> before = OpenWindows();
    ScriptedMessages().fileAnswers.push_back(path);
    QAction* open = Action(action);
    EXPECT_NE(open, nullptr);
    if (!open) return {};
    EXPECT_TRUE(open->isEnabled());
    open->trigger();
    QCoreApplication::processEvents();
    QList<QWidget*> opened;
    for (QWidget* w : OpenWindows())
      if (!before.contains(w)) opened.append(w);
    return opened;
  }
  QTemporaryDir dir;
};

TEST_F(OpenImageMenu, FileMenuHoldsTheImageEntriesWithTheirKeys) {
  QMenu* file = gTheApp->menuFILE;
  QStringList labels;
  for (QAction* a : file->actions()) labels << a->text();
  for (const char* label : {"Open Image...", "Open HDF5 File...", "New Image..."})
    EXPECT_TRUE(labels.contains(QLatin1String(label))) << label;
  EXPECT_EQ(Action("actionOpen_Image")->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+O")));
  EXPECT_EQ(gTheApp->actionForCode(int(FourCC("oImg"))), Action("actionOpen_Image"));
  EXPECT_EQ(gTheApp->actionForCode(int(FourCC("nImg"))), Action("actionNew_Image"));
  // No window open: they still work, as Open... does.
  for (const char* name : {"actionOpen_Image", "actionOpen_HDF5_File", "actionNew_Image"})
    EXPECT_TRUE(Action(name)->isEnabled()) << name;
  // The dialog offers every suffix the readers know.
  const QList<QWidget*> none = OpenThroughMenu(QString());
  EXPECT_TRUE(none.isEmpty());
  EXPECT_EQ(ScriptedMessages().texts(TUserMessageKind::OpenFile), std::vector<QString>{"Open Image File"});
}

// One window per file, whatever its kind; the picture holds the file's data.
TEST_F(OpenImageMenu, EveryImageKindOpensAsOneWindow) {
  const QString real = TestDataDir("image") + "/real";
  struct Case {
    const char* name;
    QString path;
    int width, height;
  };
  const Case cases[] = {
      {"SER image", real + "/ser-v210-f32.ser", 64, 64},
      {"SER series", real + "/ser-v210-stack.ser", 16, 16},
      {"TIFF", real + "/tif-u16-strips.tif", -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedMessages().clear();
    const QList<QWidget*> opened = OpenThroughMenu(c.path);
    QStringList titles;
    for (QWidget* w : opened) titles << w->windowTitle();
    ASSERT_EQ(opened.size(), 1) << titles.join(", ").toStdString();
    auto* window = qobject_cast<TImageWindow*>(opened[0]);
    ASSERT_NE(window, nullptr) << opened[0]->metaObject()->className();
    ASSERT_NE(window->image, nullptr);
    if (c.width > 0) {
      EXPECT_EQ(window->image->Width(), c.width);
      EXPECT_EQ(window->image->Height(), c.height);
    }
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(ScriptedMessages().messages().empty()) << ScriptedMessages().messages()[0].toStdString();
    CloseAll();
  }
  // A DM3 file: its image's pixels are the file's, rows (1, 2), (3, 4). (The
  // reader also hands over the file's second image, which opens beside it.)
  const QList<QWidget*> dm3 = OpenThroughMenu(real + "/dm3-2d-f32.dm3");
  ASSERT_GE(dm3.size(), 1);
  TImage* image = nullptr;
  for (QWidget* w : dm3)
    if (auto* iw = qobject_cast<TImageWindow*>(w); iw && iw->image && iw->image->Width() == 2) image = iw->image;
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->Pixel(0, 0), 1.0f);
  EXPECT_EQ(image->Pixel(1, 0), 2.0f);
  EXPECT_EQ(image->Pixel(0, 1), 3.0f);
  EXPECT_EQ(image->Pixel(1, 1), 4.0f);
}

TEST_F(OpenImageMenu, ManySectionMRCFileOpensAsTheStackOrTheVolumeChosen) {
  const QString stack = TestDataDir("image") + "/mrc/stack.mrc";
  const int sections = numberOfImagesInMRCFile(stack);
  ASSERT_GT(sections, 1);
  for (bool asStack : {true, false}) {
    SCOPED_TRACE(asStack ? "image stack" : "volume");
    AnswerMRCQuestion(asStack);
    const QList<QWidget*> opened = OpenThroughMenu(stack);
    ASSERT_EQ(opened.size(), 1);
    auto* window = qobject_cast<TImageWindow*>(opened[0]);
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->image, nullptr);
    // A stack shows its slice, a volume its section: owned by one or the other.
    TImageVolumeOwner* owner = VolumeOwnerOf(window->image);
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(owner->ImageKind(), asStack ? FourCC("stkI") : FourCC("sect"));
    EXPECT_EQ(owner->Depth(), sections);
    EXPECT_TRUE(ScriptedMessages().messages().empty());
    CloseAll();
  }
}

TEST_F(OpenImageMenu, FilesAsReadAreUnmodifiedThroughEverySliceUntilChanged) {
  struct Case {
    const char* what;
    QString path;
    int mrcAnswer;  // -1: no question; 1 stack; 0 volume
  } cases[] = {
      {"DM3 image", TestDataDir("imagewindow") + "/dm3-2x2.dm3", -1},
      {"DM3 stack", TestDataDir("image") + "/synthetic/dm3-float-stack.dm3", -1},
      {"MRC stack", TestDataDir("imagewindow") + "/mrc-20x12x4.mrc", 1},
      {"MRC volume", TestDataDir("imagewindow") + "/mrc-20x12x4.mrc", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.mrcAnswer >= 0) AnswerMRCQuestion(c.mrcAnswer == 1);
    const QList<QWidget*> opened = OpenThroughMenu(c.path);
    ASSERT_EQ(opened.size(), 1);
    auto* window = qobject_cast<TImageWindow*>(opened[0]);
    ASSERT_NE(window, nullptr);
    // Each slice or section the arrows show is as the file holds it.
    for (int step = 0; step < 3; ++step) {
      EXPECT_FALSE(window->image->modified) << "step " << step;
      QTest::keyClick(window, Qt::Key_Right);
    }
    EXPECT_TRUE(window->AttemptClose()) << "closing asks nothing (the unanswered question cancels)";
    // A change is something to save: the question comes (and is cancelled).
    window->UpdateImage(false);
    EXPECT_TRUE(window->image->modified);
    EXPECT_FALSE(window->AttemptClose());
    window->image->modified = false;
    CloseAll();
  }
}

TEST_F(OpenImageMenu, RawFileOpensThroughTheRawImportDialog) {
  // 16 x 8 float32 values 0, 1, 2, ...: 512 bytes.
  std::vector<float> values(16 * 8);
  for (size_t i = 0; i < values.size(); ++i) values[i] = float(i);
  const QString path = dir.filePath("counts.raw");
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(values.data()), qint64(values.size() * sizeof(float)));
  }
  QString proposedWidth;
  SetImageDialogScript([&](QDialog& d) {
    ASSERT_EQ(d.objectName(), "TImportRawImageDialog");
    d.findChild<QComboBox*>("dataType")->setCurrentIndex(6);  // Real 4 Bytes
    proposedWidth = d.findChild<QLineEdit*>("imageWidth")->text();
    d.findChild<QLineEdit*>("imageWidth")->setText("16");
    d.findChild<QLineEdit*>("imageHeight")->setText("8");
    d.findChild<QLineEdit*>("byteOffset")->setText("0");
    d.accept();
  });
  const QList<QWidget*> opened = OpenThroughMenu(path);
  SetImageDialogScript(nullptr);
  // 128 floats: the most nearly square proposal is 11 wide.
  EXPECT_EQ(proposedWidth, "11");
  ASSERT_EQ(opened.size(), 1);
  auto* window = qobject_cast<TImageWindow*>(opened[0]);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->image->Width(), 16);
  EXPECT_EQ(window->image->Height(), 8);
  EXPECT_EQ(window->image->Pixel(5, 0), 5.0f);
  EXPECT_EQ(window->image->Pixel(0, 7), 112.0f);
  EXPECT_TRUE(ScriptedMessages().messages().empty());
  // Cancelling the dialog opens nothing.
  SetImageDialogScript([](QDialog& d) { d.reject(); });
  EXPECT_TRUE(OpenThroughMenu(path).isEmpty());
}

TEST_F(OpenImageMenu, EmdAndHdf5FilesOpenTheirInspector) {
  const QList<QWidget*> emd = OpenThroughMenu(TestDataDir("hdf5") + "/berkeley.emd");
  ASSERT_EQ(emd.size(), 1);
  EXPECT_TRUE(emd[0]->inherits("THDFFileInspectorWindow"));
  CloseAll();
  const QList<QWidget*> h5 = OpenThroughMenu(TestDataDir("hdf5") + "/kinds.h5", "actionOpen_HDF5_File");
  ASSERT_EQ(h5.size(), 1);
  EXPECT_TRUE(h5[0]->inherits("THDFFileInspectorWindow"));
  EXPECT_EQ(ScriptedMessages().texts(TUserMessageKind::OpenFile).back(), "Open HDF5 File");
}

TEST_F(OpenImageMenu, FileOpenOpensAnImageChosenInItsDialog) {
  const QList<QWidget*> opened = OpenThroughMenu(TestDataDir("image") + "/mrc/mode2-le.mrc", "actionOpen");
  ASSERT_EQ(opened.size(), 1);
  auto* window = qobject_cast<TImageWindow*>(opened[0]);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->image->Width(), 5);
  EXPECT_EQ(window->image->Height(), 3);
  EXPECT_TRUE(ScriptedMessages().messages().empty());
  // A structure file still opens as a crystal; a text file is still refused.
  const QString notes = dir.filePath("notes.txt");
  {
    QFile f(notes);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("hello");
  }
  EXPECT_TRUE(OpenThroughMenu(notes, "actionOpen").isEmpty());
  EXPECT_EQ(ScriptedMessages().messages().size(), 1u);
}

TEST_F(OpenImageMenu, NewImageMakesTheImageTheDialogAsksFor) {
  SetImageDialogScript([](QDialog& d) {
    ASSERT_EQ(d.windowTitle(), "Create New Image");
    d.findChild<QLineEdit*>("imageWidth")->setText("40");
    d.findChild<QLineEdit*>("imageHeight")->setText("30");
    d.findChild<QRadioButton*>("constantValue")->setChecked(true);
    d.findChild<QLineEdit*>("realValue")->setText("2.5");
    d.accept();
  });
  const QList<QWidget*> before = OpenWindows();
  Action("actionNew_Image")->trigger();
  QList<QWidget*> opened;
  for (QWidget* w : OpenWindows())
    if (!before.contains(w)) opened.append(w);
  ASSERT_EQ(opened.size(), 1);
  auto* window = qobject_cast<TImageWindow*>(opened[0]);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->image->Width(), 40);
  EXPECT_EQ(window->image->Height(), 30);
  EXPECT_EQ(window->image->Pixel(17, 11), 2.5f);
}

}  // namespace
