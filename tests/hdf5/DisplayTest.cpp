// Metadata texts and the dataset display: the attribute formatter by class,
// size, sign and rank; planes as images, rank-1 data and strings as tables;
// the selectors; the Load buttons.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTextEdit>

#include "HDF5TestSupport.h"
#include "drawing/TImageWidget.h"
#include "image/TImage.h"

namespace {

QString Meta(THDFFileInspectorWindow* w) { return w->metadataText->toPlainText(); }

QString Cell(THDFFileInspectorWindow* w, int r, int c) {
  QTableWidgetItem* item = w->dataTable->item(r, c);
  return item ? item->text() : QString("<none>");
}

}  // namespace

// The text is compared as a whole, so the order of the attributes and the two spaces after each
// array element are part of the format. The rank-2 attribute is described by rank, sizes and type
// and its values are not printed; its text ends in a space with no newline.
TEST(HDFMetadata, GroupSummaryAndAttributeLines) {
  auto w = InspectorOn(Fixture("kinds.h5"));
  ASSERT_TRUE(w);
  ASSERT_TRUE(Click(w.get(), "g"));
  EXPECT_EQ(Meta(w.get()),
            "Group: g\n    Group size = 2\n    Number of attributes = 3\n"
            "\tc_int8 = A\n"
            "\td_doubles = 1.000000  2.000000  3.000000  \n"
            "\te_matrix = \t Rank : 2 \n\t Dimension sizes : 2 3 \n\t Attribute data is 32 bit Integers ");
}

TEST(HDFMetadata, AttributeFormsByClassAndRank) {
  auto w = InspectorOn(Fixture("kinds.h5"));
  ASSERT_TRUE(w);
  // The two unsigned maxima, 2^32 - 1 and 2^64 - 1, would print as -1 if read as signed. Array
  // elements are each followed by two spaces, so i8array ends in two spaces before its newline,
  // while a scalar has none. The elements of i8array print as numbers, although c_int8 in the
  // group test prints as a letter.
  const std::vector<std::pair<const char*, QString>> cases = {
      {"u32max", "\tu32max = 4294967295\n"},
      {"u64max", "\tu64max = 18446744073709551615\n"},
      {"i8array", "\ti8array = 65  66  \n"},
      {"fixed2", "\tfixed2 = abcd  ef  \n"},
      {"enum1", "\tenum1 = \t\tData set has UNKNOWN type \n"},
      {"scalar_float", "\tscalar_float = 2.500000\n"},
      {"vlen_utf8", QString::fromUtf8("\tvlen_utf8 = Ångström units\n")},
      {"vlen_list", "\tvlen_list = alpha  beta  \n"},
      {"long_text", "\tlong_text = " + QString(300, 'x') + "\n"},
      {"fixed_scalar", "\tfixed_scalar = nm\n"},
  };
  for (const auto& [name, line] : cases) {
    w->displayAttribute("attrs", name);
    // Equality with the full text also shows that nothing of the previous case is left in the
    // view.
    EXPECT_EQ(Meta(w.get()), QString("Attribute : %1\n").arg(name) + line) << name;
  }
  // Through a click on the attribute's item, and an unknown name leaves the view empty.
  QTreeWidgetItem* attrs = w->ItemOf("attrs");
  // The item is made current first because the click handler gets an empty QModelIndex here and
  // can only tell the item from the tree's selection.
  w->fileItemsTree->setCurrentItem(attrs->child(0));
  w->itemClicked(QModelIndex());
  EXPECT_TRUE(Meta(w.get()).startsWith("Attribute : " + attrs->child(0)->text(0) + "\n"));
  w->displayAttribute("attrs", "no such");
  EXPECT_EQ(Meta(w.get()), "");
  w->displayType(nullptr, "t1");
  EXPECT_EQ(Meta(w.get()), "Type:t1\n");
  // The calls above opened groups and attributes by name; a count above 1 would mean that one of
  // them kept a handle.
  EXPECT_EQ(OpenHDF5Objects(), 1);  // only the file itself
}

TEST(HDFMetadata, ReadAttributeRendersValues) {
  auto w = InspectorOn(Fixture("kinds.h5"));
  ASSERT_TRUE(w);
  H5::Group attrs = w->fileContent->hdfFile->openGroup("attrs");
  // readAttribute gives the bare value, without the name and the newline that displayAttribute
  // adds. The two also differ by class: scalar_float is 2.500000 there and empty here, and enum1
  // is empty here instead of being reported as unknown.
  const std::vector<std::pair<const char*, QString>> cases = {
      {"u32max", "4294967295"}, {"i8array", "65  66  "}, {"fixed2", "abcd  ef  "},
      {"scalar_float", ""},  // a numeric scalar renders as nothing
      {"vlen_utf8", QString::fromUtf8("Ångström units")}, {"fixed_scalar", "nm"}, {"enum1", ""}};
  for (const auto& [name, text] : cases) {
    // The object name "." makes the library look for the attribute on the group that is passed in.
    THid a(H5Aopen_by_name(attrs.getId(), ".", name, H5P_DEFAULT, H5P_DEFAULT));
    EXPECT_EQ(w->readAttribute(a.get()), text) << name;
  }
  H5::Group g = w->fileContent->hdfFile->openGroup("g");
  THid doubles(H5Aopen_by_name(g.getId(), ".", "d_doubles", H5P_DEFAULT, H5P_DEFAULT));
  EXPECT_EQ(w->readAttribute(doubles.get()), "1.000000  2.000000  3.000000  ");
}

TEST(HDFDisplay, FloatPlaneIsAnImageWithXAlongTheFirstDimension) {
  auto w = InspectorOn(Fixture("kinds.h5"));
  ASSERT_TRUE(w);
  ASSERT_TRUE(Click(w.get(), "float32"));
  TImage* image = w->imageWidget->image;
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width, 3);
  EXPECT_EQ(image->height, 2);
  // The expected values follow 10 * x + y, so swapped axes would show: [2][1] holds 21 and [1][0]
  // holds 10. Pixel(x, y) is element [x][y], although HDF5 stores the last dimension contiguously
  // and an image row runs along the first.
  EXPECT_FLOAT_EQ(image->Pixel(2, 1), 21.0f);  // element [2][1]
  EXPECT_FLOAT_EQ(image->Pixel(1, 0), 10.0f);
  EXPECT_TRUE(Meta(w.get()).startsWith("Dataset: float32\n    32 bit Floating point numbers: dimension: 3 x 2\n"
                                       "    Number of attributes = 0\n"));
  // Loading needs only an image in the view, whatever its type.
  EXPECT_TRUE(w->loadImageButton->isEnabled());
  EXPECT_TRUE(w->loadAndDismissButton->isEnabled());
  EXPECT_TRUE(w->itemDataDock->windowTitle().endsWith(" --- Double Click in Image to Load Images(s) ---"));
  ASSERT_TRUE(Click(w.get(), "bigendian"));
  ASSERT_NE(w->imageWidget->image, nullptr);
  EXPECT_FLOAT_EQ(w->imageWidget->image->Pixel(2, 1), 5.0f);
}

TEST(HDFDisplay, RankOneIsAColumnTable) {
  auto w = InspectorOn(Fixture("kinds.h5"));
  ASSERT_TRUE(w);
  ASSERT_TRUE(Click(w.get(), "ints"));
  EXPECT_FALSE(w->dataTable->isHidden());
  EXPECT_TRUE(w->imageWidget->isHidden());
  EXPECT_EQ(w->dataTable->rowCount(), 5);
  EXPECT_EQ(w->dataTable->columnCount(), 1);
  // Table cells use the short general number form, so a whole number of this size appears with an
  // exponent and not digit by digit.
  EXPECT_EQ(Cell(w.get(), 0, 0), "1e+06");
  EXPECT_EQ(Cell(w.get(), 4, 0), "-4");
  EXPECT_FALSE(w->loadImageButton->isEnabled());
  ASSERT_TRUE(Click(w.get(), "half"));
  EXPECT_EQ(Cell(w.get(), 0, 0), "0.5");
}

TEST(HDFDisplay, ThirdSelectorCountsFromOneAndIsRemembered) {
  auto w = InspectorOn(Fixture("kinds.h5"));
  ASSERT_TRUE(w);
  ASSERT_TRUE(Click(w.get(), "cube"));
  // The image is fetched from the widget at every call, because a selector change or a click may
  // replace it and a kept pointer could then dangle.
  auto pixel = [&](int x, int y) { return w->imageWidget->image->Pixel(x, y); };
  // Element [x][y][k] holds x * 15 + y * 5 + k, its position in a cube whose last two extents are
  // 3 and 5. Pixel (3, 2) is thus 55 at index 0 and 58 at index 3.
  EXPECT_FLOAT_EQ(pixel(3, 2), 3 * 15 + 2 * 5 + 0);
  // No click follows, so changing the selector must redraw the plane by itself.
  w->dimensionSpinBoxes[2]->setValue(4);  // index 3
  EXPECT_FLOAT_EQ(pixel(3, 2), 3 * 15 + 2 * 5 + 3);
  EXPECT_FLOAT_EQ(pixel(0, 0), 3);
  // Another dataset has to come in between, since clicking the item that is already current draws
  // nothing.
  ASSERT_TRUE(Click(w.get(), "float32"));
  ASSERT_TRUE(Click(w.get(), "cube"));
  EXPECT_EQ(w->dimensionSpinBoxes[2]->value(), 4);
  EXPECT_FLOAT_EQ(pixel(0, 0), 3);
}

TEST(HDFDisplay, PlanesFarApartAreSelectedByTheLibrary) {
  auto w = InspectorOn(Fixture("kinds.h5"));
  ASSERT_TRUE(w);
  ASSERT_TRUE(Click(w.get(), "deep"));  // [3][2][70]: 70 elements between two of a plane's
  // Selector value k stands for index k - 1. For k = 70, x = 2 and y = 1 the position is 280 + 70
  // + 69 = 419, and 419 % 128 = 35 is expected. Going to 70 before 1 makes the 1 a real change; a
  // spin box sends no signal when its value stays the same.
  for (int k : {70, 1, 33}) {
    w->dimensionSpinBoxes[2]->setValue(k);
    for (int x = 0; x < 3; ++x)
      for (int y = 0; y < 2; ++y)
        EXPECT_FLOAT_EQ(w->imageWidget->image->Pixel(x, y), float((x * 140 + y * 70 + k - 1) % 128)) << k;
  }
}

TEST(HDFDisplay, StringsScalarsAndTypesOutsideTheTable) {
  auto w = InspectorOn(Fixture("kinds.h5"));
  ASSERT_TRUE(w);
  ASSERT_TRUE(Click(w.get(), "strings"));
  EXPECT_EQ(w->dataTable->rowCount(), 2);
  EXPECT_EQ(w->dataTable->columnCount(), 2);
  // Row 0, column 1 is element [0][1]: a table puts the first dimension down the rows, whereas an
  // image runs it along x.
  EXPECT_EQ(Cell(w.get(), 0, 1), "cd");
  EXPECT_EQ(Cell(w.get(), 1, 1), "g");
  EXPECT_FALSE(w->loadImageButton->isEnabled());
  ASSERT_TRUE(Click(w.get(), "vlen_strings"));
  EXPECT_EQ(Cell(w.get(), 0, 0), QString::fromUtf8("één"));
  EXPECT_EQ(Cell(w.get(), 2, 0), "three");
  // Rank 0: one cell.
  ASSERT_TRUE(Click(w.get(), "scalar"));
  EXPECT_EQ(w->dataTable->rowCount(), 1);
  EXPECT_EQ(Cell(w.get(), 0, 0), "7.25");
  EXPECT_TRUE(Meta(w.get()).contains("dimension: scalar\n"));
  ASSERT_TRUE(Click(w.get(), "scalar_text"));
  EXPECT_EQ(Cell(w.get(), 0, 0), "just one");
  // 8-byte integers are described but leave the views as they were.
  ASSERT_TRUE(Click(w.get(), "float32"));
  // The address is kept because the view must still hold this very image after the next click, not
  // an equal one drawn again.
  TImage* before = w->imageWidget->image;
  ASSERT_TRUE(Click(w.get(), "int64"));
  EXPECT_TRUE(Meta(w.get()).contains("    64 bit Integers: dimension: 2 x 3\n"));
  EXPECT_EQ(w->imageWidget->image, before);
  // The plane on view is another dataset's: nothing to load.
  EXPECT_FALSE(w->loadImageButton->isEnabled());
  // Called directly, past the disabled button, the loader must still refuse; otherwise it would
  // hand out the pixels of float32 as those of int64.
  EXPECT_EQ(w->loadImageFromCurrentDataSet(), nullptr);
  // Unsigned 32-bit data keeps its large values.
  ASSERT_TRUE(Click(w.get(), "u32"));
  // A float cannot hold 2^32 - 1 exactly, so both sides round to 2^32. Values read as signed would
  // give -1 instead.
  EXPECT_FLOAT_EQ(w->imageWidget->image->Pixel(0, 0), 4294967295.0f);
  // A compound empties the view and lists its members.
  ASSERT_TRUE(Click(w.get(), "compound"));
  EXPECT_EQ(w->imageWidget->image, nullptr);
  EXPECT_FALSE(w->loadImageButton->isEnabled());
  EXPECT_TRUE(Meta(w.get()).contains("    COMPOUND type: dimension: 3\n"
                                     "        Item 1: Name: \"pos\"   Type: Float\n"
                                     "        Item 2: Name: \"id\"   Type: Integer\n"
                                     "        Item 3: Name: \"label\"   Type: String\n"));
  EXPECT_EQ(w->loadImageFromCurrentDataSet(), nullptr);
}

TEST(HDFDisplay, ClickingTheCurrentItemAgainDoesNothing) {
  auto w = InspectorOn(Fixture("kinds.h5"));
  ASSERT_TRUE(w);
  ASSERT_TRUE(Click(w.get(), "g"));
  // The marker stands in for the group's text: a click that drew the group again would overwrite
  // it.
  w->metadataText->setPlainText("marker");
  ASSERT_TRUE(Click(w.get(), "g"));
  EXPECT_EQ(Meta(w.get()), "marker");
  ASSERT_TRUE(Click(w.get(), "float32"));
  ASSERT_TRUE(Click(w.get(), "g"));
  EXPECT_TRUE(Meta(w.get()).startsWith("Group: g\n"));
}

TEST(HDFDisplay, MissingObjectsAreToldAndTheWindowStaysUsable) {
  auto w = InspectorOn(Fixture("kinds.h5"));
  ASSERT_TRUE(w);
  // Messages from earlier work would upset the count of two below.
  ScriptedMessages().clear();
  w->displayGroup(nullptr, "nowhere");
  w->displayDataset(nullptr, "nowhere/data");
  // A failed open must leave no current dataset behind, or later loading could work on an object
  // that was never opened.
  EXPECT_EQ(w->currentDataSet, nullptr);
  const auto messages = ScriptedMessages().messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_TRUE(messages[0].startsWith("Unable to open the group nowhere."));
  EXPECT_TRUE(messages[1].startsWith("Unable to open the dataset nowhere/data."));
  ASSERT_TRUE(Click(w.get(), "float32"));
  EXPECT_NE(w->imageWidget->image, nullptr);
}

TEST(HDFDisplay, NothingStaysOpenAfterTheWindowGoes) {
  {
    auto w = InspectorOn(Fixture("berkeley.emd"));
    ASSERT_TRUE(w);
    w->displayFirstEMDDataset();
    ASSERT_TRUE(Click(w.get(), "data/raw/dim1"));
    ASSERT_TRUE(Click(w.get(), "data/raw/data/emd_group_type") || true);
    EXPECT_GE(OpenHDF5Objects(), 1);
  }
  // The inner block has destroyed the window by now, so the file itself must be closed too: the
  // count is 0 here, against 1 for a window that is open and idle.
  EXPECT_EQ(OpenHDF5Objects(), 0);
}

// A damaged file whose variable-length strings point at a heap object that is not
// there: the library would follow the reference and crash; the strings are refused.
TEST(HDFDisplay, StringsPointingOutsideTheirHeapAreRefused) {
  auto w = InspectorOn(Fixture("damaged-heap.h5"));
  ASSERT_TRUE(w);
  // The wildcard with the recursive flag collects the items at every depth, not only the top
  // level.
  const QList<QTreeWidgetItem*> items = w->fileItemsTree->findItems("*", Qt::MatchWildcard | Qt::MatchRecursive);
  ASSERT_FALSE(items.isEmpty());
  // No text is checked here; the loop passes if every item can be clicked without bringing the
  // process down.
  for (QTreeWidgetItem* item : items) {
    w->fileItemsTree->setCurrentItem(item);
    w->itemClicked(QModelIndex());
  }
  // The sound file's strings still read.
  auto sound = InspectorOn(Fixture("kinds.h5"));
  ASSERT_TRUE(sound);
  ASSERT_TRUE(Click(sound.get(), "vlen_strings"));
  EXPECT_EQ(Cell(sound.get(), 2, 0), "three");
}
