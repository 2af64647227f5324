/*
 * Checks the commands of a graph window by what they leave behind: text on disk, added curves, the
 * object clipboard, newly opened images and the style dialog. A case usually builds a one-row
 * image with Row and passes it to Window, which also puts the window in gFrontWindow, because
 * save, copy and paste do nothing for a window that is not in front. Images that a command would
 * open go to the list of CaughtImages through the display hook. Questions and messages go to
 * ScriptedMessages, whose record outlasts a step, so a case clears it before the step it counts.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <algorithm>
#include <clocale>
#include <cmath>
#include <complex>
#include <memory>
#include <string>
#include <vector>

#include "app/TClipboard.h"
#include "app/TDisplayObjectList.h"
#include "app/TGraphStyleDialog.h"
#include "app/TWindow.h"
#include "core/Colors.h"
#include "image/TImage.h"
#include "imagewindow/GraphMarkers.h"
#include "imagewindow/TGraphWindow.h"
#include "numeric/TArray.h"
#include "selection/TSelection.h"
#include "tests/common/TestSupport.h"

namespace {

// A one-row real image of the values, x = j * scale.
TImage* Row(const std::vector<float>& values, float scale = 1.0f, const char* name = "row") {
  auto* image = new TImage(int(values.size()), 1, values.data(), 90.0f, kFloatData);
  image->scaleX = image->scaleY = scale;
  image->SetName(name);
  return image;
}

std::unique_ptr<TGraphWindow> Window(TImage* image) {
  auto w = std::make_unique<TGraphWindow>(image, nullptr);
  gFrontWindow = w.get();
  return w;
}

// An unreadable file gives "<missing>" and not an empty string, so a failed comparison tells a
// file that was never written from one written empty.
QString ReadAll(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return QString("<missing>");
  return QString::fromLatin1(f.readAll());
}

// Images that windows would open, caught instead.
struct CaughtImages {
  // The list is static because Catch is installed as a plain function pointer and has no object to
  // store into. It is therefore shared by all instances, and both constructor and destructor empty
  // it.
  static std::vector<std::unique_ptr<TImage>>& List() {
    static std::vector<std::unique_ptr<TImage>> list;
    return list;
  }
  // Takes ownership of the image: it lives until the list is next cleared, so a pointer taken from
  // the list must not be used after List().clear().
  static bool Catch(TImage* image, QWidget*, TRect*) {
    List().emplace_back(image);
    return true;
  }
  // The hook found at construction goes back in the destructor, also when an ASSERT leaves the
  // case early.
  ImageDisplayHook previous;
  CaughtImages() : previous(GetImageDisplayHook()) {
    List().clear();
    SetImageDisplayHook(&Catch);
  }
  ~CaughtImages() {
    SetImageDisplayHook(previous);
    List().clear();
  }
  // EXPECT_EQ does not stop the case, so an empty list must still give a defined result: null,
  // which callers test with ASSERT_NE. With several images the failure is recorded and the first
  // is returned. The list keeps ownership.
  TImage* Only() {
    EXPECT_EQ(List().size(), 1u);
    return List().empty() ? nullptr : List().front().get();
  }
};

// Empties the object clipboard when a case ends.
struct ClipboardGuard {
  // Cases declare the guard before their window. Locals are destroyed in reverse order, so the
  // window goes first and the clipboard is emptied after it.
  ~ClipboardGuard() {
    if (gClipBoard) gClipBoard->AddObjectToClipBoard(nullptr);
  }
};

// The plain sum X_k = sum of x_j exp(-2 pi i j k / n), without a scale factor, as a reference
// independent of the image's own transform. For 1, 2, 3, 4, 0, 0, 0, 0 it gives X_0 = 10.
std::vector<std::complex<double>> Dft(const std::vector<float>& x) {
  const size_t n = x.size();
  std::vector<std::complex<double>> out(n);
  for (size_t k = 0; k < n; ++k)
    for (size_t j = 0; j < n; ++j) out[k] += double(x[j]) * std::polar(1.0, -2 * M_PI * double(k * j) / double(n));
  return out;
}

// Sorting makes the comparison independent of where the transform puts each frequency in the row.
// The width counts elements, not floats: a complex element i takes the two floats at 2i and 2i +
// 1, a real one the single float at i.
std::vector<double> SortedModuli(const TArray* a) {
  std::vector<double> m;
  for (int i = 0; i < a->width * a->height; ++i) {
    const double re = a->complex ? a->data[2 * i] : a->data[i];
    const double im = a->complex ? a->data[2 * i + 1] : 0.0;
    m.push_back(std::hypot(re, im));
  }
  std::sort(m.begin(), m.end());
  return m;
}

}  // namespace

TEST(GraphTextExport, OneCurveOfThreePoints) {
  QTemporaryDir dir;
  auto w = Window(Row({1, 4, 9}, 0.5f));
  QString path = dir.filePath("curve.txt");
  EXPECT_TRUE(w->Save(path));
  // The first column is x = j * 0.5, the second the sample, both with six decimals, and the last
  // line ends in a newline too.
  EXPECT_EQ(ReadAll(path), "Real\tImaginary\n0.000000\t1.000000\n0.500000\t4.000000\n1.000000\t9.000000\n");

  // The user's locale may write a decimal comma; the file keeps the point.
  const std::string before = std::setlocale(LC_NUMERIC, nullptr);
  // setlocale returns null when the system lacks this locale; the comma check is then skipped and
  // the case still passes.
  if (std::setlocale(LC_NUMERIC, "de_DE.utf8")) {
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    EXPECT_STREQ(probe, "0,5") << "the comma locale is in effect";
    QString again = dir.filePath("again.txt");
    EXPECT_TRUE(w->Save(again));
    EXPECT_EQ(ReadAll(again), ReadAll(path));
    // The locale belongs to the whole process, so it has to be put back or later cases would print
    // and parse numbers with a comma. The name was copied into a string because a later setlocale
    // call may overwrite the buffer it returned.
    std::setlocale(LC_NUMERIC, before.c_str());
  }
}

TEST(GraphTextExport, OneBlockPerCurve) {
  QTemporaryDir dir;
  const std::vector<float> values = {1, 2, 3, -4, 5, 6};
  auto* image = new TImage(3, 2, values.data(), 90.0f, kFloatData);  // two rows: two curves
  auto w = Window(image);
  ASSERT_EQ(w->numGraphs, 2);
  QString path = dir.filePath("two.txt");
  ASSERT_TRUE(w->Save(path));
  EXPECT_EQ(ReadAll(path),
            "Real\tImaginary\n0.000000\t1.000000\n1.000000\t2.000000\n2.000000\t3.000000\n"
            "Real\tImaginary\n0.000000\t-4.000000\n1.000000\t5.000000\n2.000000\t6.000000\n");
}

TEST(GraphTextExport, AFailedWriteIsReported) {
  auto w = Window(Row({1, 2}));
  ScriptedMessages().clear();
  QString path = QDir::tempPath() + "/no-such-folder-for-graphs/graph.txt";
  EXPECT_FALSE(w->Save(path));
  ASSERT_EQ(ScriptedMessages().messages().size(), 1u);
  EXPECT_TRUE(ScriptedMessages().messages()[0].contains(path));
  EXPECT_FALSE(QFile::exists(path));
  // A full disk fails at writing, not at opening.
  if (QFile::exists("/dev/full")) {
    // This device opens normally and refuses the data. A short text may sit in a buffer until it
    // is flushed, so the error may appear only then, and Save still has to return false.
    ScriptedMessages().clear();
    QString full = "/dev/full";
    EXPECT_FALSE(w->Save(full));
    EXPECT_EQ(ScriptedMessages().messages().size(), 1u);
  }
}

TEST(GraphTextExport, SaveAsksForANameAndKeepsTheFolderSetting) {
  QTemporaryDir dir;
  QSettings settings;
  // QSettings outlasts the test run, so the value found here is put back at the end. An invalid
  // QVariant means the key did not exist, and then the key is removed instead of being written
  // empty.
  const QVariant kept = settings.value("structurefile/opendirectory");
  settings.setValue("structurefile/opendirectory", dir.path());
  auto w = Window(Row({1, 2, 3}));
  ScriptedMessages().clear();
  w->doCommandSave();  // cancelled: nothing written
  EXPECT_EQ(ScriptedMessages().texts(TUserMessageKind::SaveFile),
            (std::vector<QString>{"Save Graph Data as Text File:"}));
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
  const QString chosen = dir.filePath("chosen.txt");
  // The answer to the next file question. The save before this had none, which counts as
  // cancelling.
  ScriptedMessages().fileAnswers = {chosen};
  w->doCommandSaveAs();
  EXPECT_TRUE(ReadAll(chosen).startsWith("Real\tImaginary\n0.000000\t1.000000\n"));
  EXPECT_EQ(settings.value("structurefile/opendirectory").toString(), dir.path());
  // Not the front window: no question at all.
  gFrontWindow = nullptr;
  ScriptedMessages().clear();
  w->doCommandSave();
  EXPECT_TRUE(ScriptedMessages().texts(TUserMessageKind::SaveFile).empty());
  if (kept.isValid())
    settings.setValue("structurefile/opendirectory", kept);
  else
    settings.remove("structurefile/opendirectory");
}

TEST(GraphPaste, ShorterGraphWithOptionAddsZeroPaddedCurve) {
  ClipboardGuard guard;
  QTemporaryDir dir;
  std::vector<float> long200(200), short100(100);
  for (int j = 0; j < 200; ++j) long200[size_t(j)] = float(j + 1);
  for (int j = 0; j < 100; ++j) short100[size_t(j)] = float(-j - 1);
  auto w = Window(Row(long200));
  gClipBoard->AddObjectToClipBoard(Row(short100));
  // The Option key state as the paste command reads it: set, a graph on the clipboard becomes a
  // further curve; clear, it opens as an image of its own.
  w->optionDown = true;
  w->doCommandPaste();
  ASSERT_EQ(w->numGraphs, 2);
  EXPECT_EQ(w->graphLengths[1], 100);
  QString path = dir.filePath("pasted.txt");
  ASSERT_TRUE(w->Save(path));
  const QStringList lines = ReadAll(path).split('\n');
  ASSERT_EQ(lines.size(), 2 * 201 + 1);  // two blocks and the final empty piece
  // Each block is a header and 200 samples, 201 lines, so the second header has index 201 and
  // sample j of the pasted curve index 202 + j. Its last own sample, j = 99, is at 301; 302 to 401
  // are the padding up to the length of the first curve.
  EXPECT_EQ(lines[201], "Real\tImaginary");
  EXPECT_EQ(lines[202], "0.000000\t-1.000000");
  EXPECT_EQ(lines[301], "99.000000\t-100.000000");
  for (int i = 302; i < 402; ++i) EXPECT_TRUE(lines[i].endsWith("\t0.000000")) << i;
}

TEST(GraphPaste, TwoRowsIntoOneSpreadTheHues) {
  ClipboardGuard guard;
  auto w = Window(Row({1, 2, 3, 4}));
  const std::vector<float> rows = {5, 6, 7, 8, 9, 10, 11, 12};
  auto* two = new TImage(4, 2, rows.data(), 90.0f, kFloatData);
  // Marks the two-row image as a graph, so that each row is added as a curve: 1 + 2 = 3.
  two->SetDisplayType(kDisplayRealRowGraph);
  gClipBoard->AddObjectToClipBoard(two);
  w->optionDown = true;
  w->doCommandPaste();
  ASSERT_EQ(w->numGraphs, 3);
  // The default blue has hue 2/3, full saturation and value 35980/65535; a
  // third further round is red, two thirds green, at the same value.
  const RGBColorF expected[] = {{0, 0, 35980}, {35980, 0, 0}, {0, 35980, 0}};
  for (int i = 0; i < 3; ++i) {
    // One unit in 65535 is allowed for rounding in the conversion between hue and RGB.
    EXPECT_NEAR(w->graphColors[size_t(i)].red, expected[i].red, 1.0f) << i;
    EXPECT_NEAR(w->graphColors[size_t(i)].green, expected[i].green, 1.0f) << i;
    EXPECT_NEAR(w->graphColors[size_t(i)].blue, expected[i].blue, 1.0f) << i;
    EXPECT_EQ(w->graphProperties[size_t(i)].drawMode, w->graphProperties[0].drawMode) << i;
  }
}

TEST(GraphPaste, WhatIsNotAddedOpensOnItsOwnOrNothing) {
  ClipboardGuard guard;
  CaughtImages caught;
  auto w = Window(Row({1, 2, 3}));
  const int64_t curves = w->numGraphs;

  // Without Option a one-row image opens a copy named "untitled".
  gClipBoard->AddObjectToClipBoard(Row({7, 8}, 1.0f, "source"));
  w->optionDown = false;
  w->doCommandPaste();
  TImage* copy = caught.Only();
  ASSERT_NE(copy, nullptr);
  // The new window gets an object of its own, so the clipboard's image stays where it is and can
  // be pasted again.
  EXPECT_NE(copy, gClipBoard->ClipObject());
  EXPECT_EQ(copy->name, "untitled");
  EXPECT_FLOAT_EQ(copy->pixelArray->data[1], 8.0f);
  EXPECT_EQ(w->numGraphs, curves);

  // With Option an image window's image (display mode 1) opens a copy too.
  CaughtImages::List().clear();
  auto* picture = new TImage(2, 2, nullptr, 90.0f, kFloatData);
  picture->SetDisplayType(kDisplayImageWindow);
  gClipBoard->AddObjectToClipBoard(picture);
  w->optionDown = true;
  w->doCommandPaste();
  EXPECT_EQ(CaughtImages::List().size(), 1u);
  EXPECT_EQ(w->numGraphs, curves);

  // A graph of the other space: nothing, without a message.
  CaughtImages::List().clear();
  ScriptedMessages().clear();
  TImage* reciprocal = Row({1, 2});
  // The window's image is in real space, so this flag alone makes the two graphs incompatible;
  // Option is still set from the step before.
  reciprocal->realSpace = false;
  gClipBoard->AddObjectToClipBoard(reciprocal);
  w->doCommandPaste();
  EXPECT_TRUE(CaughtImages::List().empty());
  EXPECT_EQ(w->numGraphs, curves);
  EXPECT_TRUE(ScriptedMessages().captured.empty());

  // Into a window that shows a line trace: a line in the log, nothing else.
  gClipBoard->AddObjectToClipBoard(Row({1, 2}));
  w->lineTrace = reinterpret_cast<TLineTrace*>(w.get());  // only tested for null here
  w->doCommandPaste();
  // The pointer does not lead to a line trace, so it must be null again before anything could
  // follow it, the window's destructor included.
  w->lineTrace = nullptr;
  EXPECT_EQ(ScriptedMessages().texts(TUserMessageKind::Status),
            (std::vector<QString>{"Cannot Paste Graph into an active line trace"}));
  EXPECT_EQ(w->numGraphs, curves);

  // Other kinds and an empty clipboard: nothing.
  QPoint corner(1, 1);
  gClipBoard->AddObjectToClipBoard(new TGraphRuler(corner, w.get(), nullptr));
  w->doCommandPaste();
  gClipBoard->AddObjectToClipBoard(nullptr);
  w->doCommandPaste();
  EXPECT_TRUE(CaughtImages::List().empty());

  // Not the front window: nothing.
  gClipBoard->AddObjectToClipBoard(Row({1, 2}));
  // Without Option this same paste would open a copy, as the first step showed, so the empty list
  // below is due to the front window check alone.
  w->optionDown = false;
  gFrontWindow = nullptr;
  w->doCommandPaste();
  EXPECT_TRUE(CaughtImages::List().empty());
}

TEST(GraphCopy, TheImageGoesToTheClipboard) {
  ClipboardGuard guard;
  auto w = Window(Row({3, 1, 2}, 0.25f, "spectrum"));
  // Starting from an empty clipboard, a null object after the first copy proves that the command
  // did nothing.
  gClipBoard->AddObjectToClipBoard(nullptr);
  gFrontWindow = nullptr;
  w->doCommandCopy();
  EXPECT_EQ(gClipBoard->ClipObject(), nullptr);
  gFrontWindow = w.get();
  w->doCommandCopy();
  auto* copy = dynamic_cast<TImage*>(gClipBoard->ClipObject());
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, w->image);
  EXPECT_EQ(copy->width, 3);
  EXPECT_FLOAT_EQ(copy->pixelArray->data[0], 3.0f);
  EXPECT_FLOAT_EQ(copy->scaleX, 0.25f);
}

TEST(GraphDerivedImages, TransformsOfTheGraphsImage) {
  CaughtImages caught;
  const std::vector<float> values = {1, 2, 3, 4, 0, 0, 0, 0};
  auto w = Window(Row(values, 0.5f, "signal"));

  w->doFFT();
  TImage* ft = caught.Only();
  ASSERT_NE(ft, nullptr);
  EXPECT_EQ(ft->name, "Fourier Transform of signal");
  EXPECT_TRUE(ft->isComplex);
  EXPECT_FALSE(ft->realSpace);
  EXPECT_EQ(ft->unitKind, 3);
  // The step in reciprocal space is one over the length of the row: 1 / (0.5 * 8) = 0.25.
  EXPECT_FLOAT_EQ(ft->scaleX, 1.0f / (0.5f * 8));
  std::vector<double> expected;
  for (const auto& c : Dft(values)) expected.push_back(std::abs(c));
  std::sort(expected.begin(), expected.end());
  const std::vector<double> moduli = SortedModuli(ft->pixelArray);
  ASSERT_EQ(moduli.size(), expected.size());
  for (size_t k = 0; k < moduli.size(); ++k) EXPECT_NEAR(moduli[k], expected[k], 1e-4) << k;
  EXPECT_EQ(w->image->width, 8);  // the window keeps its graph
  EXPECT_FALSE(w->image->isComplex);

  CaughtImages::List().clear();
  w->doInvert();
  TImage* negated = caught.Only();
  ASSERT_NE(negated, nullptr);
  EXPECT_EQ(negated->name, "Inverse of signal");
  for (int j = 0; j < 8; ++j) EXPECT_FLOAT_EQ(negated->pixelArray->data[j], -values[size_t(j)]);

  CaughtImages::List().clear();
  w->doPowerSpectrum();
  TImage* spectrum = caught.Only();
  ASSERT_NE(spectrum, nullptr);
  EXPECT_EQ(spectrum->name, "Power Spectrum of signal");
  // The negatives of |X_k|^2 in some order and scale: no value above 0 and the
  // same proportions.
  std::vector<double> powers;
  // std::norm is the squared modulus, so these are powers, unlike the std::abs values used for the
  // transform above.
  for (const auto& c : Dft(values)) powers.push_back(std::norm(c));
  std::sort(powers.begin(), powers.end());
  std::vector<double> got;
  for (int j = 0; j < 8; ++j) {
    EXPECT_LE(spectrum->pixelArray->data[j], 0.0f);
    got.push_back(-double(spectrum->pixelArray->data[j]));
  }
  std::sort(got.begin(), got.end());
  ASSERT_GT(got.back(), 0.0);
  // Dividing each list by its largest entry removes the unknown scale. The largest power here is
  // |X_0|^2 = 10^2 = 100, as no sample is negative. The ASSERT before it rules out dividing by
  // zero.
  for (size_t k = 0; k < 8; ++k) EXPECT_NEAR(got[k] / got.back(), powers[k] / powers.back(), 1e-4) << k;
}

TEST(GraphDerivedImages, InverseTransformGivesTheSignalBack) {
  CaughtImages caught;
  const std::vector<float> values = {1, 2, 3, 4, 0, 0, 0, 0};
  std::unique_ptr<TImage> signal(Row(values, 0.5f, "signal"));
  TImage* transform = signal->FourierTransform();
  ASSERT_NE(transform, nullptr);
  transform->SetName("ft");
  auto w = Window(transform);
  w->doInverseFFT();
  TImage* back = caught.Only();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->name, "Inverse Fourier Transform of ft");
  EXPECT_TRUE(back->realSpace);
  EXPECT_FALSE(back->isComplex);
  EXPECT_EQ(back->unitKind, 0);
  // Compared in place and not sorted, so the round trip has to restore order, sign and scale; a
  // factor of 8 left over from the transform would fail here.
  for (int j = 0; j < 8; ++j) EXPECT_NEAR(back->pixelArray->data[j], values[size_t(j)], 1e-5) << j;
}

TEST(GraphDerivedImages, SelectionPicksTheSamplesUnderIt) {
  CaughtImages caught;
  std::vector<float> values(16);
  for (int j = 0; j < 16; ++j) values[size_t(j)] = float(j % 4);
  auto w = Window(Row(values));
  // The columns computed below depend on the window's size, so it is fixed before they are asked
  // for.
  w->resize(600, 400);
  // Columns of samples 4 and 11: the selection spans 8 samples.
  double left = 0, right = 0, unused = 0;
  w->GetWindowPositionFromGraphXY(4, 0, left, unused);
  w->GetWindowPositionFromGraphXY(11, 0, right, unused);
  Qt::KeyboardModifiers none = Qt::NoModifier;
  auto* selection = new TSelection(QPoint(int(left), 100), none, w.get());
  // One pixel of margin on each side keeps samples 4 and 11 inside despite rounding. Neighbouring
  // samples lie roughly 32 pixels apart (481 pixels for 15 steps), so 3 and 12 stay out.
  selection->selectionRect.left = left - 1;
  selection->selectionRect.right = right + 1;
  selection->selectionRect.top = 50;
  selection->selectionRect.bottom = 200;
  w->currentSelection = selection;
  w->doFFT();
  TImage* ft = caught.Only();
  ASSERT_NE(ft, nullptr);
  EXPECT_EQ(ft->width, 8);
  EXPECT_EQ(ft->height, 1);
  // Two periods of 0, 1, 2, 3: frequency 0 (12), 2 and 6 (|2 (-2 + 2i)|) and
  // 4 (4); the odd ones are empty.
  const std::vector<double> moduli = SortedModuli(ft->pixelArray);
  const double expected[] = {0, 0, 0, 0, 4, std::sqrt(32.0), std::sqrt(32.0), 12};
  ASSERT_EQ(moduli.size(), 8u);
  for (size_t k = 0; k < 8; ++k) EXPECT_NEAR(moduli[k], expected[k], 1e-4) << k;

  // A selection beside the graph holds no sample: a message, no image.
  CaughtImages::List().clear();
  ScriptedMessages().clear();
  // Columns 1 to 20 lie left of the plot, which begins near column 59 at this window size.
  selection->selectionRect.left = 1;
  selection->selectionRect.right = 20;
  w->doFFT();
  EXPECT_TRUE(CaughtImages::List().empty());
  EXPECT_EQ(ScriptedMessages().messages().size(), 1u);
  // The window must let go of the selection before it is deleted, or it would keep a pointer to
  // freed memory.
  w->currentSelection = nullptr;
  delete selection;
}

TEST(GraphContextMenu, StyleDialogAtThePointerUnlessARulerIsSelected) {
  auto w = Window(Row({1, 2, 3, 4}));
  w->resize(600, 400);
  QPoint at(300, 100);
  auto* ruler = new TGraphRuler(at, w.get(), &RGBred);
  ruler->x1 = 1;
  ruler->x2 = 2;
  w->AddObject(ruler);
  ruler->Select(true);
  double wx = 0, wy = 0;
  w->GetWindowPositionFromGraphXY(1, ruler->y, wx, wy);
  // The first point is in window coordinates, on the ruler's first end at x = 1; the second is the
  // screen position, which the dialog is placed by in the next step.
  QContextMenuEvent onRuler(QContextMenuEvent::Mouse, QPoint(int(wx), int(wy)), QPoint(700, 500));
  QApplication::sendEvent(w.get(), &onRuler);
  EXPECT_EQ(w->optionsWindow, nullptr) << "the selected ruler takes the event";

  ruler->Select(false);
  w->chosenGraph = 0;
  QContextMenuEvent elsewhere(QContextMenuEvent::Mouse, QPoint(200, 300), QPoint(640, 480));
  QApplication::sendEvent(w.get(), &elsewhere);
  ASSERT_NE(w->optionsWindow, nullptr);
  TGraphOptionsWindow* dialog = w->optionsWindow;
  EXPECT_EQ(dialog->windowTitle(), "Graph Window Style");
  EXPECT_EQ(dialog->curve, 0);
  EXPECT_EQ(dialog->pos(), QPoint(640, 480));
  EXPECT_TRUE(dialog->isVisible());
  // With the dialog already open, a further event neither creates a second one nor moves the first
  // to the new pointer position.
  QContextMenuEvent again(QContextMenuEvent::Mouse, QPoint(100, 100), QPoint(10, 10));
  QApplication::sendEvent(w.get(), &again);
  EXPECT_EQ(w->optionsWindow, dialog);
  EXPECT_EQ(dialog->pos(), QPoint(640, 480));
}

TEST(GraphFileMenu, SaveItemsOnForTheFrontWindow) {
  auto* save = new QAction(qApp);
  // The handler is given no pointer to these actions: the object names and the parent qApp are all
  // that links them to it.
  save->setObjectName("actionSave");
  auto* saveAs = new QAction(qApp);
  saveAs->setObjectName("actionSave_As");
  auto w = Window(Row({1, 2}));
  save->setEnabled(false);
  saveAs->setEnabled(false);
  w->on_actionFileMenuAboutToShow();
  EXPECT_TRUE(save->isEnabled());
  EXPECT_TRUE(saveAs->isEnabled());
  // Deleted here because qApp would otherwise keep them, and later cases could come upon them
  // under the same names.
  delete save;
  delete saveAs;
}

TEST(GraphPaste, AGraphOfTheOtherElementKindIsReadWithinItsPixels) {
  ClipboardGuard guard;
  auto realWindow = Window(Row({1, 2, 3, 4}));
  // A complex row of four elements holds eight floats; read as eight real
  // elements it would run past its end.
  const float pairs[] = {3, 4, 0, 1, 6, 8, 0, 0};
  auto* complexRow = new TImage(4, 1, pairs, 90.0f, kComplexFloatData);
  ASSERT_TRUE(complexRow->isComplex);
  gClipBoard->AddObjectToClipBoard(complexRow);
  realWindow->optionDown = true;
  realWindow->doCommandPaste();
  ASSERT_EQ(realWindow->numGraphs, 2);
  // Each curve takes two rows of graphData, x and then y, so the y row of curve 1 is row 2 * 1 + 1
  // = 3. Only finite values are required; which real number stands for a complex element is left
  // open.
  const float* y = realWindow->graphData->data + 3 * realWindow->DataWidth();
  for (int j = 0; j < 4; ++j) EXPECT_TRUE(std::isfinite(y[j])) << j;

  // And a real row pasted into a complex window.
  const float complexValues[] = {1, 0, 0, 1, 2, 2, 5, 0};
  auto* complexImage = new TImage(4, 1, complexValues, 90.0f, kComplexFloatData);
  auto complexWindow = Window(complexImage);
  gClipBoard->AddObjectToClipBoard(Row({9, 8, 7, 6}));
  complexWindow->optionDown = true;
  complexWindow->doCommandPaste();
  EXPECT_EQ(complexWindow->numGraphs, 2);
}
