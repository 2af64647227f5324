// Copying, cutting and pasting atoms of a crystal object through the atom
// clipboard, merging a paste into a crystal so that it stays part of the
// structure, and the renewal of depth layers after an atom was added.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <cmath>
#include <memory>
#include <vector>

#include "core/TObjectWindow.h"
#include "formats/TStrandelDataRec.h"
#include "tests/common/TestSupport.h"
#include "tests/crystal/CrystalTestSupport.h"

using namespace crystaltest;

namespace {

constexpr double kA = 5.64;  // rock salt, Angstrom

// Sodium sits at the origin and chlorine at the cell centre; space group 225 expands these two
// sites to the 8 atoms of the cell. The view spans block cells along each axis and includes its
// far faces, so with block 2 there are images at a coordinate of 2 as well.
std::unique_ptr<TCrystal> RockSalt(short block) {
  auto crystal = MakeCrystal({kA, kA, kA, 90, 90, 90}, 225, {{11, 0, 0, 0}, {17, 0.5, 0.5, 0.5}});
  crystal->scale = 20;
  crystal->displayRect = QRect(0, 0, 399, 399);
  crystal->displayWidth = crystal->displayHeight = 400;
  crystal->CreateView(block, block, block);
  crystal->SetTransformationMatrix(crystal->zoneAxis);
  crystal->SetCenter();
  crystal->CreateUnitCellViewAtoms();
  crystal->UpdateViewAtoms();
  return crystal;
}

// Takes the first screen atom within 1e-6 of the position on each axis. Coordinates are in cell
// units and not wrapped, so (1, 0, 0) and (0, 0, 0) are different images. A miss records a failure
// but the test runs on with index 0.
int ScreenIndexAt(TCrystalObject& object, double a, double b, double c) {
  for (int i = 0; i < object.screenAtomCount; ++i) {
    const TAtom& t = object.screenAtoms[i].atom;
    if (std::fabs(t.x - a) < 1e-6 && std::fabs(t.y - b) < 1e-6 && std::fabs(t.z - c) < 1e-6) return i;
  }
  ADD_FAILURE() << "no screen atom at " << a << " " << b << " " << c;
  return 0;
}

// Goes through the free PasteAtomsFromClipboard, not the crystal's member of that name. The caller
// owns the list and each atom in it, so the atoms are copied out by value and deleted here; a null
// list gives an empty vector.
std::vector<TAtom> TakeClipboard() {
  std::vector<TAtom> out;
  std::unique_ptr<QList<TAtom*>> list(PasteAtomsFromClipboard());
  if (!list) return out;
  for (TAtom* a : *list) {
    out.push_back(*a);
    delete a;
  }
  return out;
}

// A crystal window keeping its own atom clipboard.
class ClipboardWindow : public QWidget, public TObjectWindow, public TAtomClipboardHolder {
 public:
  uint32_t GetWindowKind() const override { return FourCC("CryW"); }
  void DoUpdate() override {}
  void WriteInfo(const char*) override {}
  void clearAtomClipboard() override { atoms.clear(); }
  // Stores a copy, so the pointer need not outlive the call.
  void addAtomToClipboard(TAtom* atom) override { atoms.push_back(*atom); }
  void printAtomClipboard() override {}
  // Hands out new heap copies that the receiver must delete together with the list. An empty
  // clipboard gives null, not an empty list.
  QList<TAtom*>* getAtomsFromClipboard() override {
    if (atoms.empty()) return nullptr;
    auto* list = new QList<TAtom*>;
    for (const TAtom& a : atoms) list->append(new TAtom(a));
    return list;
  }
  bool isAtomClipboardEmpty() override { return atoms.empty(); }
  std::vector<TAtom> atoms;
};

TEST(CrystalSelection, CopyPutsTheSelectedImagesOnTheClipboardInScreenOrder) {
  auto crystal = RockSalt(2);
  // Images outside the first cell: their records sit at other positions.
  std::vector<int> picked = {ScreenIndexAt(*crystal, 1, 0, 0), ScreenIndexAt(*crystal, 1.5, 1, 0),
                             ScreenIndexAt(*crystal, 0.5, 0, 2)};
  for (int i : picked) crystal->addAtomToSelection(&crystal->screenAtoms[i]);
  // The atoms were selected in the order written above, but the clipboard is expected in ascending
  // screen index, so the expected indices are sorted only after selecting.
  std::sort(picked.begin(), picked.end());
  ASSERT_EQ(crystal->selectedAtoms.size(), 3);
  ClearAtomClipboard();
  crystal->copySelectedAtoms();

  std::vector<TAtom> copied = TakeClipboard();
  ASSERT_EQ(copied.size(), 3u);
  for (size_t k = 0; k < copied.size(); ++k) {
    const SAtom& s = crystal->screenAtoms[picked[k]];
    EXPECT_EQ(copied[k].atomicNumber, s.atom.atomicNumber) << k;
    // The copy carries the position of the image, such as x = 1.5, not that of the record inside
    // the first cell.
    EXPECT_DOUBLE_EQ(copied[k].x, s.atom.x) << k;
    EXPECT_DOUBLE_EQ(copied[k].y, s.atom.y) << k;
    EXPECT_DOUBLE_EQ(copied[k].z, s.atom.z) << k;
    // The source was drawn as selected, yet its copy must arrive in the normal state.
    EXPECT_EQ(copied[k].drawingState, kDrawNormal) << k;
  }
  EXPECT_TRUE(crystal->selectedAtoms.isEmpty());
  for (int i = 0; i < crystal->screenAtomCount; ++i) EXPECT_NE(crystal->screenAtoms[i].drawingState, kDrawSelected);

  // Cut: the same on the clipboard, the atom left cut.
  const int victim = ScreenIndexAt(*crystal, 0.5, 0.5, 0.5);
  crystal->addAtomToSelection(&crystal->screenAtoms[victim]);
  crystal->cutSelectedAtoms();
  // Cutting marks the atom in place and does not remove it from the array, so the index still
  // points to it.
  EXPECT_EQ(crystal->screenAtoms[victim].drawingState, kDrawCut);
  copied = TakeClipboard();
  ASSERT_EQ(copied.size(), 1u);
  EXPECT_EQ(copied[0].atomicNumber, 17);
  ClearAtomClipboard();
}

TEST(CrystalSelection, ACrystalWindowKeepsItsOwnClipboard) {
  auto crystal = RockSalt(1);
  ClipboardWindow window;
  crystal->window = &window;
  ClearAtomClipboard();
  crystal->addAtomToSelection(&crystal->screenAtoms[0]);
  crystal->copySelectedAtoms();
  // The atom went to the window's clipboard because the window is a TAtomClipboardHolder; the
  // shared clipboard, cleared beforehand, must stay empty.
  EXPECT_EQ(window.atoms.size(), 1u);
  EXPECT_TRUE(IsAtomClipboardEmpty());
  static_cast<TCrystalObject&>(*crystal).PasteAtomsFromClipboard();
  ASSERT_NE(crystal->pasteBuffer, nullptr);
  EXPECT_EQ(crystal->pasteBuffer->size(), 1);
  crystal->ClearPasteBuffer();
  // The window is declared after the crystal and so is destroyed first; without this the crystal
  // would be left pointing to a dead window.
  crystal->window = nullptr;
}

TEST(CrystalPasteBuffer, PasteLiesWhereItWasCopiedAndAnEmptyClipboardEmptiesIt) {
  auto crystal = RockSalt(1);
  TCrystalObject& object = *crystal;
  // A reference into screenAtoms that is read again after the paste, so the test relies on copy
  // and paste leaving that array in place.
  const SAtom& source = crystal->screenAtoms[ScreenIndexAt(*crystal, 0.5, 0, 0)];
  ClearAtomClipboard();
  crystal->addAtomToSelection(&crystal->screenAtoms[ScreenIndexAt(*crystal, 0.5, 0, 0)]);
  crystal->copySelectedAtoms();
  object.PasteAtomsFromClipboard();
  ASSERT_NE(crystal->pasteBuffer, nullptr);
  ASSERT_EQ(crystal->pasteBufferScreenAtoms->size(), 1);
  const SAtom& pasted = *crystal->pasteBufferScreenAtoms->at(0);
  EXPECT_NEAR(pasted.screenX, source.screenX, 1.0);
  EXPECT_NEAR(pasted.screenY, source.screenY, 1.0);
  EXPECT_NEAR(pasted.viewZ, source.viewZ, 1e-9);
  EXPECT_EQ(pasted.drawingState, kDrawSelected);
  // By the bounds below, a radius of 0 would give a square without a single pixel.
  ASSERT_GT(pasted.screenRadius, 2);
  // Kept as plain integers because the point is tested again after the buffer, and the atom that
  // pasted refers to, are gone.
  const int x = static_cast<int>(pasted.screenX), y = static_cast<int>(pasted.screenY), r = pasted.screenRadius;
  // The square runs from (x - r, y - r) to (x + r - 1, y + r - 1).
  EXPECT_TRUE(crystal->InPasteBuffer(QPoint(x - r, y - r)));
  EXPECT_TRUE(crystal->InPasteBuffer(QPoint(x + r - 1, y + r - 1)));
  // The far edge is exclusive: with x = 200 and r = 3 the columns 197 to 202 are inside and 203 is
  // not.
  EXPECT_FALSE(crystal->InPasteBuffer(QPoint(x + r, y)));

  ScriptedMessages().clear();
  crystal->PrintPasteBuffer();
  // The atom is Cl because the face-centring shift (0, 1/2, 1/2) takes the centre site to (1/2, 1,
  // 1), which is (1/2, 0, 0) modulo whole cells.
  EXPECT_EQ(ScriptedMessages().log, "\nContent of Paste Buffer:\nAtom Cl at 0.5000, 0.0000, 0.0000\n");

  ClearAtomClipboard();
  object.PasteAtomsFromClipboard();
  EXPECT_EQ(crystal->pasteBuffer, nullptr);
  EXPECT_EQ(crystal->pasteBufferScreenAtoms, nullptr);
  EXPECT_FALSE(crystal->InPasteBuffer(QPoint(x, y)));
  ScriptedMessages().clear();
  crystal->PrintPasteBuffer();
  EXPECT_EQ(ScriptedMessages().log, "Paste Buffer is empty\n");
}

TEST(CrystalPasteBuffer, MergedAtomsJoinTheCellAndSurviveUpdateAndSaving) {
  auto crystal = RockSalt(1);
  const int records = crystal->numAtoms;
  ASSERT_EQ(records, 8);
  // Nearest neighbours of rock salt: Na-Cl at a / 2.
  EXPECT_NEAR(crystal->NearestAtomDistance(), 1.01 * kA / 2, 1e-3);

  // An iron atom copied from the next cell over lands in the tetrahedral hole
  // (1/4, 1/4, 1/4), a sqrt(3) / 4 = 2.442 A from the nearest Na and Cl.
  ClearAtomClipboard();
  // Merging has to bring the position back into the cell: 1.25 - 1 = 0.25 and -0.75 + 1 = 0.25.
  TAtom iron = MakeAtom({26, 1.25, -0.75, 0.25});
  AddAtomToClipboard(&iron);
  static_cast<TCrystalObject&>(*crystal).PasteAtomsFromClipboard();
  crystal->MergePasteBuffer();
  ClearAtomClipboard();
  EXPECT_EQ(crystal->pasteBuffer, nullptr);
  ASSERT_EQ(crystal->numAtoms, records + 1);
  // Merged atoms are appended, so the new record has the old count as its index.
  const TAtom& record = crystal->viewAtoms[records];
  EXPECT_EQ(record.atomicNumber, 26);
  EXPECT_NEAR(record.x, 0.25, 1e-12);
  EXPECT_NEAR(record.y, 0.25, 1e-12);
  EXPECT_NEAR(record.z, 0.25, 1e-12);
  EXPECT_TRUE(crystal->modified);
  EXPECT_NEAR(crystal->NearestAtomDistance(), 1.01 * kA * std::sqrt(3.0) / 4, 1e-3);

  // The next full refresh rebuilds the view from the cell records.
  crystal->Update();
  ASSERT_EQ(crystal->numAtoms, records + 1);
  int irons = 0;
  for (int i = 0; i < crystal->screenAtomCount; ++i) irons += crystal->screenAtoms[i].atom.atomicNumber == 26;
  // The hole lies inside the cell, so a one-cell view shows it once, whereas an atom on a face is
  // repeated on the opposite one.
  EXPECT_EQ(irons, 1);

  // Written and read back, the cell content holds the iron atom.
  QTemporaryDir dir;
  QString path = dir.filePath("merged");
  ASSERT_TRUE(crystal->SaveAsStructureFile(path));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray text = file.readAll();
  TStrandelDataRec back(text.constData(), kStructureFile);
  ASSERT_TRUE(back.valid);
  // The file must declare P 1 and list all 9 atoms, since the symmetry of group 225 would turn the
  // single iron into 8.
  EXPECT_EQ(back.spaceGroup, 1);
  ASSERT_EQ(back.atomCount, records + 1);
  int found = 0;
  for (int i = 0; i < back.atomCount; ++i)
    if (back.atoms[i].atomicNumber == 26 &&
        WrappedDistance(back.atoms[i].x, back.atoms[i].y, back.atoms[i].z, 0.25, 0.25, 0.25) < 1e-5)
      ++found;
  EXPECT_EQ(found, 1);
}

// ---- depth layers

struct LayeredObject {
  TCrystalObject object;
  QWidget window;
  explicit LayeredObject(const std::vector<float>& depths) { Set(depths); }
  // Replaces the screen atoms without touching the layers, as if an atom had been inserted. Only
  // viewZ is filled in, and the depths are given in ascending order because a layer is a range of
  // indices.
  void Set(const std::vector<float>& depths) {
    object.screenAtoms = std::make_unique<SAtom[]>(depths.size());
    object.screenAtomCount = static_cast<int>(depths.size());
    for (size_t i = 0; i < depths.size(); ++i) object.screenAtoms[i].viewZ = depths[i];
  }
};

TEST(CrystalLayers, AnAddedAtomRenewsTheFirstLayerAndTheStartOfTheSecond) {
  LayeredObject layered({0.00f, 0.03f, 0.04f, 0.06f, 0.10f});
  TCrystalObject& object = layered.object;
  object.CreateLayers(0);
  ASSERT_EQ(object.layerCount, 2);
  // A layer is limited by its depth from its first atom, not by the gap between neighbours: 0.00
  // to 0.03 stays together, while 0.06 splits off though it is only 0.02 below 0.04. The names
  // have one entry more than layerCount, for all layers.
  EXPECT_EQ(object.layerNames, QStringList({"All Layers", "0.00A-0.04A", "0.06A-0.10A"}));

  // An atom 0.045 deep joins the first layer; the second now starts one later.
  layered.Set({0.00f, 0.03f, 0.04f, 0.045f, 0.06f, 0.10f});
  object.UpdateAtomsInLayer();  // no window: nothing
  // Still the old range of 0.00, 0.03 and 0.04, although the array now holds six atoms.
  EXPECT_EQ(object.layerList->lastIndex, 2);
  object.window = &layered.window;
  object.UpdateAtomsInLayer();
  const DepthLayer* first = object.layerList.get();
  EXPECT_EQ(first->firstIndex, 0);
  EXPECT_EQ(first->lastIndex, 3);
  EXPECT_FLOAT_EQ(first->upperDepth, 0.045f);
  ASSERT_NE(first->next, nullptr);
  // The start moves from 3 to 4, as the atom at 0.045 took index 3.
  EXPECT_EQ(first->next->firstIndex, 4);
  EXPECT_EQ(first->next->lastIndex, 4);

  // SetLayer needs a window; with one it clears the selection.
  object.window = nullptr;
  object.SetLayer(1);
  // Without a window the call leaves the current layer as it was.
  EXPECT_EQ(object.currentLayer, -1);
  object.window = &layered.window;
  object.selectedAtoms = {2};
  object.SetLayer(1);
  EXPECT_EQ(object.currentLayer, 1);
  EXPECT_TRUE(object.selectedAtoms.isEmpty());
  // Members are destroyed in reverse order, so the window goes before the object and must be
  // detached first.
  object.window = nullptr;
}

}  // namespace
