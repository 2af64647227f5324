/*
 * Shows an HDF5 file as a tree and the clicked item as metadata text, a table or an image plane.
 * For a dataset, itemClicked runs displayDataset, which prepares the record, sets the selectors
 * and calls displayData; later selector changes lead back to displayData. The slots of the
 * selectors do nothing while currentDataSet is null, and setDataSelectors relies on this while it
 * changes them. Image axes and positions are kept in each dataset's record, so they return with
 * it. imageOf_ tells whose plane is on view, and loading is allowed only while it equals
 * currentDataSet.
 */
#include "hdf5/THDFFileInspectorWindow.h"

#include <QCheckBox>
#include <algorithm>
#include <QDockWidget>
#include <QHash>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeWidget>

#include "core/UserMessages.h"
#include "drawing/TImageWidget.h"
#include "hdf5/HDF5Support.h"
#include "hdf5/HDFVolumeBlock.h"
#include "image/TImage.h"
#include "image/TImageVolumeOwner.h"
#include "numeric/TArray.h"
#include "volume/VolumeProgress.h"

namespace {

constexpr const char* kViewTitleTail = " --- Double Click in Image to Load Images(s) ---";
// Values of a long attribute shown in the metadata; cells of a table.
constexpr size_t kShownValues = 100;
// Tables are cut to this many cells, because each cell is a separate QTableWidgetItem.
constexpr uint64_t kMaxTableCells = 32768;
constexpr uint64_t kMaxTableColumns = 256;

QString Utf8(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// Tests the end of the whole path in any letter case, so data/2/data passes and so does a name
// such as rawdata.
bool EndsWithData(const QString& path) { return path.endsWith(QLatin1String("data"), Qt::CaseInsensitive); }

// The extents of a dataspace (empty for a scalar); rank -1 when unreadable.
std::vector<hsize_t> Extents(hid_t space, int* rank) {
  *rank = H5Sget_simple_extent_ndims(space);
  // A negative rank must not become a huge unsigned size, so it gives an empty vector.
  std::vector<hsize_t> dims(size_t(std::max(*rank, 0)), 0);
  if (*rank > 0 && H5Sget_simple_extent_dims(space, dims.data(), nullptr) < 0) *rank = -1;
  return dims;
}

// A scalar read as one element of one dimension.
hsize_t First(const std::vector<hsize_t>& d) { return d.empty() ? 1 : d[0]; }
hsize_t Second(const std::vector<hsize_t>& d) { return d.size() < 2 ? 1 : d[1]; }

// The remaining datasets are reopened through the file's object interface;
// its exception becomes a false answer.
bool OpenDataSet(HDFFileContent* content, const std::string& name, H5::DataSet* out) {
  // If opening throws, the assignment does not happen and out keeps its former value.
  try {
    *out = content->hdfFile->openDataSet(name);
    return true;
  } catch (const H5::Exception&) {
    return false;
  }
}

bool OpenGroup(HDFFileContent* content, const std::string& name, H5::Group* out) {
  try {
    *out = content->hdfFile->openGroup(name);
    return true;
  } catch (const H5::Exception&) {
    return false;
  }
}

// The caller has to close the returned id; a negative one means that the attribute could not be
// opened.
hid_t OpenAttribute(hid_t object, const std::string& name) {
  return H5Aopen_by_name(object, ".", name.c_str(), H5P_DEFAULT, H5P_DEFAULT);
}

}  // namespace

// ---------------------------------------------------------------- construction

THDFFileInspectorWindow::THDFFileInspectorWindow(HDFFileContent* content) : fileContent(content) {
  QuietHDF5Errors();
  fileItemsDock = new QDockWidget(tr("File Items"), this);
  itemDataDock = new QDockWidget(tr("Item Data"), this);
  metadataDock = new QDockWidget(tr("Metadata"), this);
  dataSelectorDock = new QDockWidget(tr("Data Selector"), this);
  for (QDockWidget* d : {fileItemsDock, itemDataDock, metadataDock, dataSelectorDock})
    d->setFeatures(QDockWidget::NoDockWidgetFeatures);
  fileItemsDock->setAllowedAreas(Qt::LeftDockWidgetArea);
  itemDataDock->setAllowedAreas(Qt::RightDockWidgetArea);
  dataSelectorDock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea | Qt::TopDockWidgetArea);
  metadataDock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea | Qt::BottomDockWidgetArea);
  fileItemsTree = new QTreeWidget(fileItemsDock);
  fileItemsDock->setWidget(fileItemsTree);
  addDockWidget(Qt::LeftDockWidgetArea, fileItemsDock);
  dataTable = new QTableWidget(itemDataDock);
  // Table and image widget share one dock; their hidden flags tell ShowTable and ShowImageView
  // which one is in place, so the table has to start hidden.
  dataTable->hide();
  imageWidget = new TImageWidget(itemDataDock);
  itemDataDock->setWidget(imageWidget);
  addDockWidget(Qt::RightDockWidgetArea, itemDataDock);
  setCentralWidget(itemDataDock);
  dataSelectorPanel = new QWidget(dataSelectorDock);
  dataSelectorDock->setWidget(dataSelectorPanel);
  addDockWidget(Qt::TopDockWidgetArea, dataSelectorDock);
  metadataText = new QTextEdit(metadataDock);
  metadataText->setReadOnly(true);
  metadataText->setTabStopDistance(40);
  metadataDock->setWidget(metadataText);
  addDockWidget(Qt::BottomDockWidgetArea, metadataDock);
  createStatusBar();
  setGeometry(164, 100, 900, 650);

  const QString title = fileContent ? QString::fromLocal8Bit(fileContent->fileName.c_str()) : QString();
  setWindowTitle(title);
  // Matches anywhere in the file name, in any letter case; BuildTree can still set the flag later
  // from an attribute.
  if (title.contains(QLatin1String(".emd"), Qt::CaseInsensitive)) isEMDFile = true;

  fileItemsTree->setColumnCount(1);
  auto* header = new QTreeWidgetItem;
  header->setText(0, QStringLiteral("/"));
  fileItemsTree->setHeaderItem(header);
  BuildTree();
  // Follows BuildTree, because the panel makes its extra EMD labels only when isEMDFile is already
  // set.
  BuildSelectorPanel();
  // What the tree leaves out is said where it stays visible.
  if (fileContent && (fileContent->deeperThanShown || fileContent->moreThanShown)) {
    QString note;
    if (fileContent->deeperThanShown)
      note = QStringLiteral("The file's groups go deeper than the %1 levels shown.").arg(HDFFileContent::kMaxDepth);
    if (fileContent->moreThanShown)
      note += (note.isEmpty() ? QString() : QStringLiteral(" ")) +
              QStringLiteral("Only the first %1 objects of the file are shown.").arg(HDFFileContent::kMaxObjects);
    auto* label = new QLabel(note, this);
    label->setObjectName(QStringLiteral("treeNote"));
    statusBar()->addPermanentWidget(label);
  }

  connect(fileItemsTree, SIGNAL(clicked(QModelIndex)), this, SLOT(itemClicked(QModelIndex)));
  // Nothing is on view yet, so there is nothing to load; displayData enables the buttons once a
  // plane is shown.
  SetLoadButtons(false);
  connect(loadImageButton, SIGNAL(clicked()), this, SLOT(selectImage()));
  connect(loadAndDismissButton, SIGNAL(clicked()), this, SLOT(selectImageAndDismiss()));
  connect(cancelButton, SIGNAL(clicked()), this, SLOT(Dismiss()));
  currentItem = nullptr;
}

// Child widgets are destroyed by the base class after the members, so the image is taken out of
// its widget by hand while the file record still exists.
THDFFileInspectorWindow::~THDFFileInspectorWindow() {
  // The views go before the file: nothing of it stays open.
  imageWidget->SetImage(nullptr, true);
  fileContent.reset();
  emdDatagroups.reset();
}

void THDFFileInspectorWindow::createStatusBar() { statusBar()->showMessage(QString()); }

void THDFFileInspectorWindow::AddAttributeItems(QTreeWidgetItem* item, HDFFileObject* record) {
  // Shared by all calls and created on the first one, when the application is already running.
  static const QIcon icon(QStringLiteral(":/Images/attribute.png"));
  for (int64_t i = 0; i < record->attributeList.size(); ++i) {
    HDFAttributeEntry* a = record->attributeList.at(i);
    if (!a) continue;
    // The item type is what itemClicked switches on, and it keeps an attribute apart from an
    // object of the same name.
    auto* child = new QTreeWidgetItem(item, kAttributeItem);
    child->setIcon(0, icon);
    child->setText(0, Utf8(a->attributeName));
  }
}

void THDFFileInspectorWindow::BuildTree() {
  if (!fileContent) return;
  const QIcon folder(QStringLiteral(":/Images/folder.png"));
  const QIcon dataset(QStringLiteral(":/Images/dataset.png"));
  const QIcon datatype(QStringLiteral(":/Images/datatype.png"));
  // Groups met so far, by full name. One pass is enough as long as a group is listed before its
  // members; the record is kept beside the item so that members can be given their parentGroup.
  QHash<QByteArray, std::pair<QTreeWidgetItem*, HDFGroup*>> groups;
  for (int64_t i = 0; i < fileContent->objectList.size(); ++i) {
    HDFFileObject* o = fileContent->objectList.at(i);
    if (!o) continue;
    int type;
    const QIcon* icon;
    switch (o->objectKind) {
      case kHDFGroup: type = kGroupItem, icon = &folder; break;
      case kHDFDataSet: type = kDataSetItem, icon = &dataset; break;
      case kHDFNamedType: type = kTypeItem, icon = &datatype; break;
      default: continue;  // links and unknown objects get no item
    }
    QTreeWidgetItem* item = nullptr;
    const size_t slash = o->objectName.rfind('/');
    auto parent = slash == std::string::npos ? groups.end()
                                             : groups.find(QByteArray::fromStdString(CutAtLastSlash(o->objectName)));
    if (parent != groups.end()) {
      item = new QTreeWidgetItem(parent->first, type);
      item->setText(0, Utf8(LastSection(o->objectName)));
      // The EMD test on datasets below and the calibration both depend on this link.
      o->parentGroup = parent->second;
    } else {
      // Top level, or a member whose group was not listed before it: its whole name.
      item = new QTreeWidgetItem(type);
      item->setText(0, Utf8(o->objectName));
      fileItemsTree->addTopLevelItem(item);
    }
    item->setIcon(0, *icon);
    // Keeps the exact bytes of the name, which the shown text may not give back when they are not
    // valid UTF-8.
    itemNames_.emplace_back(item, o->objectName);
    if (o->objectKind == kHDFGroup) {
      auto* g = static_cast<HDFGroup*>(o);
      groups.insert(QByteArray::fromStdString(o->objectName), {item, g});
      if (showAttributes) AddAttributeItems(item, o);
      for (int64_t k = 0; k < o->attributeList.size(); ++k) {
        HDFAttributeEntry* a = o->attributeList.at(k);
        // One attribute whose name contains this text marks the group and the whole file as EMD.
        // Datasets nested under the group come later in the list, so they already see the flag.
        if (a && Utf8(a->attributeName).contains(QLatin1String("emd_group_type"), Qt::CaseInsensitive)) {
          g->isEMDGroup = true;
          isEMDFile = true;
        }
      }
    } else if (o->objectKind == kHDFDataSet) {
      auto* d = static_cast<HDFDataSet*>(o);
      if (showAttributes) AddAttributeItems(item, o);
      if (d->parentGroup && d->parentGroup->isEMDGroup && EndsWithData(Utf8(o->objectName))) {
        d->isEMDData = true;
        hasEMDData = true;
        // Keeps the first in list order, which is the one displayFirstEMDDataset shows.
        if (!firstEMDDataItem) firstEMDDataItem = item;
      }
    }
  }
}

void THDFFileInspectorWindow::BuildSelectorPanel() {
  dataSelectorPanel->setGeometry(0, 0, 900, 90);
  dataSelectorPanel->setFixedHeight(90);
  loadImageButton = new QPushButton(QStringLiteral("Load Image"), dataSelectorPanel);
  loadImageButton->setGeometry(10, 2, 140, 28);
  loadAndDismissButton = new QPushButton(QStringLiteral("Load and Dismiss"), dataSelectorPanel);
  loadAndDismissButton->setGeometry(10, 32, 140, 28);
  cancelButton = new QPushButton(QStringLiteral("Cancel"), dataSelectorPanel);
  cancelButton->setGeometry(10, 62, 140, 28);
  for (int i = 0; i < numberOfSelectors; ++i) {
    // Each selector takes a column 114 pixels wide: the third, i = 2, starts at 398.
    const int v = 170 + 114 * i;
    auto* spin = new QSpinBox(dataSelectorPanel);
    spin->setGeometry(v + 42, 25, 62, 24);
    // The range -1 to -1 marks a selector without a choice; displayData reads such a value as
    // index 0.
    spin->setRange(-1, -1);
    spin->setEnabled(false);
    spin->hide();
    auto* range = new QLabel(dataSelectorPanel);
    range->setGeometry(v + 44, 1, 64, 24);
    range->hide();
    auto* box = new QCheckBox(QStringLiteral("select all"), dataSelectorPanel);
    box->setGeometry(isEMDFile ? v : v + 30, 45, 100, 24);
    box->setChecked(false);
    box->hide();
    dimensionSpinBoxes.push_back(spin);
    dimensionRangeLabels.push_back(range);
    dimensionCheckBoxes.push_back(box);
    // Without EMD these two lists stay empty, and setDataSelectors tests for that before it
    // indexes them.
    if (isEMDFile) {
      auto* index = new QLabel(QStringLiteral("Dim%1").arg(i + 1), dataSelectorPanel);
      index->setGeometry(v, 25, 34, 24);
      index->hide();
      index->setEnabled(false);
      auto* title = new QLabel(dataSelectorPanel);
      title->setGeometry(v, 63, 64, 24);
      title->hide();
      title->setEnabled(false);
      dimensionIndexLabels.push_back(index);
      dimensionTitleLabels.push_back(title);
    }
    // Connected after the initial values are set, so building the panel raises no display calls.
    connect(spin, SIGNAL(valueChanged(int)), this, SLOT(dataSelectorChanged(int)));
    connect(box, SIGNAL(toggled(bool)), this, SLOT(dimensionBoxToggled(bool)));
  }
}

// ---------------------------------------------------------------- tree

QString THDFFileInspectorWindow::FullName(QTreeWidgetItem* item) {
  // Joins the item texts up to the top level. This gives back the object's path because nested
  // items show only their last section while top-level items show the whole name: the items data,
  // 2 and data give data/2/data. The header's slash is not an item and does not appear.
  if (!item) return QString();
  QString name = item->text(0);
  for (QTreeWidgetItem* p = item->parent(); p; p = p->parent()) name = p->text(0) + QLatin1Char('/') + name;
  return name;
}

// Linear search by exact name; the first match wins and an unknown name gives null.
QTreeWidgetItem* THDFFileInspectorWindow::ItemOf(const std::string& name) const {
  for (const auto& [item, n] : itemNames_)
    if (n == name) return item;
  return nullptr;
}

void THDFFileInspectorWindow::itemClicked(QModelIndex) {
  QTreeWidgetItem* item = fileItemsTree->currentItem();
  // currentItem is the item last chosen for display, so clicking it again does not read the file a
  // second time.
  if (!item || item == currentItem) return;
  currentItem = item;
  // An exception must not leave a slot and pass through Qt's event loop, so it ends here as a
  // message.
  try {
    switch (item->type()) {
      case kGroupItem: displayGroup(item, FullName(item)); break;
      case kDataSetItem: displayDataset(item, FullName(item)); break;
      case kTypeItem: {
        QString own = item->text(0);
        own.remove(QStringLiteral("Type:"));
        const QString parent = FullName(item->parent());
        displayType(item, parent.isEmpty() ? own : parent + QLatin1Char('/') + own);
        break;
      }
      // An attribute has no path of its own: it is found by its parent's path and its name.
      case kAttributeItem: displayAttribute(FullName(item->parent()), item->text(0)); break;
      default: break;
    }
  } catch (const std::exception& e) {
    PutMessage(QStringLiteral("Unable to show %1: %2").arg(FullName(item), QString::fromLocal8Bit(e.what())));
  } catch (...) {
    PutMessage(QStringLiteral("Unable to show %1.").arg(FullName(item)));
  }
}

void THDFFileInspectorWindow::displayFirstEMDDataset() {
  if (!firstEMDDataItem) return;
  // Opens the branches down to the item, so that the selection is visible.
  for (QTreeWidgetItem* p = firstEMDDataItem->parent(); p; p = p->parent()) p->setExpanded(true);
  fileItemsTree->setCurrentItem(firstEMDDataItem);
  // Selecting an item in code emits no clicked signal, so the display is called directly and
  // currentItem is set by hand, as itemClicked would do.
  currentItem = firstEMDDataItem;
  displayDataset(firstEMDDataItem, FullName(firstEMDDataItem));
  // The widget calls a plain function with a data pointer, so the static callback gets this window
  // back through doubleClickData.
  imageWidget->doubleClickHook = &THDFFileInspectorWindow::datasetDoubleClickedCallbackFunction;
  imageWidget->doubleClickData = this;
}

// Brings the controls in line with the dataset's record: chosen image axes, whole dimensions and
// last positions. displayData reads the plane's position from these controls, so it has to run
// afterwards.
void THDFFileInspectorWindow::setDataSelectors() {
  HDFDataSet* dataset = currentDataSet;
  if (!dataset) return;
  const bool emdGroup = dataset->parentGroup && dataset->parentGroup->isEMDGroup;
  currentDataSet = nullptr;  // the spin-box changes below must not redisplay
  H5::DataSet ds;
  int rank = 0;
  std::vector<hsize_t> dims;
  // If the dataset cannot be opened the rank stays 0 and all selectors are hidden.
  if (OpenDataSet(fileContent.get(), dataset->objectName, &ds)) {
    THid space(H5Dget_space(ds.getId()));
    dims = Extents(space, &rank);
  }
  const bool labels = !dimensionIndexLabels.empty() && (isEMDFile || emdGroup);
  for (int i = 0; i < numberOfSelectors; ++i) {
    QSpinBox* spin = dimensionSpinBoxes[size_t(i)];
    QCheckBox* box = dimensionCheckBoxes[size_t(i)];
    QLabel* range = dimensionRangeLabels[size_t(i)];
    // Selectors beyond the rank are hidden. Dimensions beyond the last selector have no control at
    // all and are read at index 0.
    if (i >= rank) {
      spin->setRange(-1, -1);
      spin->setEnabled(false);
      spin->hide();
      range->hide();
      box->hide();
      if (labels) {
        dimensionIndexLabels[size_t(i)]->hide();
        dimensionTitleLabels[size_t(i)]->hide();
      }
      continue;
    }
    const qulonglong extent = dims[size_t(i)];
    range->setText(QStringLiteral("[%1-%2]").arg(1).arg(extent));
    const bool join = IsJoinBox(i);
    if (IsPlaneAxis(dataset, i)) {
      // An image axis has no single index to choose, so its spin box is switched off. Checking the
      // box below raises toggled, which is ignored because currentDataSet is null.
      spin->setRange(-1, -1);
      spin->setEnabled(false);
      box->setChecked(true);
      // Any two dimensions may be the image's; with two or fewer there is no choice.
      box->setEnabled(rank > 2);
    } else {
      // QSpinBox holds an int, so larger extents are cut to INT32_MAX, and an empty dimension
      // still gets the valid range 1 to 1.
      spin->setRange(1, int(std::min<qulonglong>(std::max<qulonglong>(extent, 1), qulonglong(INT32_MAX))));
      spin->setEnabled(true);
      box->setEnabled(true);
      // A join box is left as the user set it, since its state is not kept in wholeDims.
      if (!join && size_t(i) < dataset->wholeDims.size()) box->setChecked(dataset->wholeDims[size_t(i)] != 0);
      // A dimension that was an image axis has -1 stored; setValue raises that to the range's
      // minimum of 1.
      if (size_t(i) < dataset->selectorPositions.size()) spin->setValue(dataset->selectorPositions[size_t(i)]);
    }
    spin->show();
    range->setEnabled(true);
    range->show();
    box->show();
    if (labels) {
      dimensionIndexLabels[size_t(i)]->show();
      dimensionIndexLabels[size_t(i)]->setEnabled(true);
      dimensionTitleLabels[size_t(i)]->show();
      dimensionTitleLabels[size_t(i)]->setEnabled(true);
      // While the complex pair is joined both entries are used, so there is no index to pick.
      if (box->text().compare(QLatin1String("join"), Qt::CaseInsensitive) == 0) spin->setEnabled(!box->isChecked());
    }
  }
  dataSelectorPanel->update();
  // Only from here on may changes of the controls cause a display again.
  currentDataSet = dataset;
}

void THDFFileInspectorWindow::createTableFromStringList(const QStringList& texts, int rows, int columns) {
  dataTable->clear();
  dataTable->setRowCount(rows);
  dataTable->setColumnCount(columns);
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < columns; ++j) {
      // Texts come row by row: with 4 columns, cell (2, 1) takes text 9. A short list leaves the
      // remaining cells empty.
      const qsizetype k = qsizetype(i) * columns + j;
      dataTable->setItem(i, j, new QTableWidgetItem(k < texts.size() ? texts[k] : QString()));
    }
}

bool THDFFileInspectorWindow::datasetDoubleClickedCallbackFunction(void* window, TImageWidget* widget) {
  static_cast<THDFFileInspectorWindow*>(window)->datasetDoubleClicked(widget);
  return true;
}

void THDFFileInspectorWindow::datasetDoubleClicked(TImageWidget*) {
  // A hidden image widget means that a table is on view and there is no plane to load.
  if (!imageWidget->isHidden()) ShowLoaded(loadImageFromCurrentDataSet());
}

// Takes over the image. If it cannot be displayed it is freed here: a volume's section goes
// through its volumeOwner, a plain image is deleted alone. Null, from a failed or cancelled load,
// is ignored.
void THDFFileInspectorWindow::ShowLoaded(TImage* image) {
  if (!image) return;
  if (!image->Display(nullptr, nullptr)) {
    if (image->volumeOwner)
      image->volumeOwner->DeleteAll();
    else
      delete image;
    return;
  }
  // As read from the file: nothing to save until the user changes it.
  image->modified = false;
}

void THDFFileInspectorWindow::selectImage() { ShowLoaded(loadImageFromCurrentDataSet()); }

void THDFFileInspectorWindow::selectImageAndDismiss() {
  ShowLoaded(loadImageFromCurrentDataSet());
  // The loaded document holds its own pixels, so it does not depend on this window staying open.
  close();
}

void THDFFileInspectorWindow::Dismiss() { close(); }

void THDFFileInspectorWindow::SetLoadButtons(bool enabled) {
  loadImageButton->setEnabled(enabled);
  loadAndDismissButton->setEnabled(enabled);
}

// Call it straight after the failed HDF5 call: the reason comes from the library's error state,
// which later calls can overwrite. Without a reason only the given text is shown.
void THDFFileInspectorWindow::Fail(const QString& what) {
  const QString reason = HDF5ErrorText();
  PutMessage(reason.isEmpty() ? what : what + QStringLiteral("\n") + reason);
}

void THDFFileInspectorWindow::ShowTable() {
  // The table counts as in place whenever it is not hidden, so the two show functions have to
  // change both widgets and the dock together.
  if (!dataTable->isHidden()) return;
  dataTable->show();
  imageWidget->hide();
  itemDataDock->setWidget(dataTable);
}

void THDFFileInspectorWindow::ShowImageView() {
  if (!imageWidget->isHidden() && itemDataDock->widget() == imageWidget) return;
  imageWidget->show();
  dataTable->hide();
  itemDataDock->setWidget(imageWidget);
}

// ---------------------------------------------------------------- metadata texts

void THDFFileInspectorWindow::displayGroup(QTreeWidgetItem* item, QString name) {
  // Reopens the group to get at its attributes; the record supplies their names, and a group
  // without a record gives an empty text.
  QString text;
  const std::string n = name.toUtf8().toStdString();
  H5::Group group;
  if (!OpenGroup(fileContent.get(), n, &group)) {
    metadataText->setPlainText(QString());
    Fail(QStringLiteral("Unable to open the group %1.").arg(name));
    return;
  }
  HDFFileObject* record = fileContent->Find(n);
  if (record) {
    const int attributes = int(record->attributeList.size());
    // Attribute items are children of the same tree item and are taken off: 5 children with 2
    // attributes shown make a group size of 3. Objects without an item, such as links, are not
    // counted.
    const int members = (item ? item->childCount() : 0) - (showAttributes ? attributes : 0);
    text = QStringLiteral("Group: %1\n").arg(name);
    text += QStringLiteral("    Group size = %1\n").arg(members);
    text += QStringLiteral("    Number of attributes = %1\n").arg(attributes);
    for (int64_t i = 0; i < record->attributeList.size(); ++i) {
      HDFAttributeEntry* a = record->attributeList.at(i);
      if (!a) continue;
      THid attribute(OpenAttribute(group.getId(), a->attributeName));
      if (!attribute.valid()) {
        // Clears the error so that a later Fail does not report this skipped attribute as its
        // reason.
        H5Eclear2(H5E_DEFAULT);
        continue;
      }
      displayAttribute(attribute.get(), text);
    }
  }
  metadataText->setPlainText(text);
}

void THDFFileInspectorWindow::displayType(QTreeWidgetItem*, QString name) {
  metadataText->setPlainText(QStringLiteral("Type:") + name + QStringLiteral("\n"));
}

void THDFFileInspectorWindow::displayAttribute(QString objectName, QString attributeName) {
  QString text;
  const std::string n = objectName.toUtf8().toStdString();
  HDFFileObject* record = fileContent->Find(n);
  if (record && (record->objectKind == kHDFDataSet || record->objectKind == kHDFGroup)) {
    // The id used below belongs to one of these two wrappers, so they have to stay in scope until
    // the attribute has been read.
    H5::DataSet ds;
    H5::Group group;
    hid_t object = -1;
    if (record->objectKind == kHDFDataSet ? OpenDataSet(fileContent.get(), n, &ds) : OpenGroup(fileContent.get(), n, &group))
      object = record->objectKind == kHDFDataSet ? ds.getId() : group.getId();
    if (object < 0) {
      metadataText->setPlainText(QString());
      Fail(QStringLiteral("Unable to open %1.").arg(objectName));
      return;
    }
    const std::string wanted = attributeName.toUtf8().toStdString();
    for (int64_t i = 0; i < record->attributeList.size(); ++i) {
      HDFAttributeEntry* a = record->attributeList.at(i);
      if (!a || a->attributeName != wanted) continue;
      text = QStringLiteral("Attribute : %1\n").arg(attributeName);
      THid attribute(OpenAttribute(object, wanted));
      if (attribute.valid())
        displayAttribute(attribute.get(), text);
      else
        H5Eclear2(H5E_DEFAULT);
      break;
    }
  }
  metadataText->setPlainText(text);
}

// Appends the attribute's name and value to text. Only a single string is also returned;
// displayDataset stores it in attributeTable, where the label and calibration texts are looked up.
// Other kinds return an empty string.
QString THDFFileInspectorWindow::displayAttribute(hid_t attribute, QString& text) {
  QString result;
  THid type(H5Aget_type(attribute));
  THid space(H5Aget_space(attribute));
  if (!type.valid() || !space.valid()) {
    H5Eclear2(H5E_DEFAULT);
    return result;
  }
  const size_t size = H5Tget_size(type);
  const H5T_class_t typeClass = H5Tget_class(type);
  int rank = 0;
  const std::vector<hsize_t> dims = Extents(space, &rank);
  // A sign is defined for integers only; asking for it on another class would leave an error
  // behind.
  const H5T_sign_t sign = typeClass == H5T_INTEGER ? H5Tget_sign(type) : H5T_SGN_ERROR;
  // The first call gets the length without the terminator, the second fills a buffer one byte
  // longer, and the resize drops that byte again.
  const ssize_t nameLength = H5Aget_name(attribute, 0, nullptr);
  std::string name(size_t(std::max<ssize_t>(nameLength, 0)) + 1, '\0');
  if (nameLength > 0) H5Aget_name(attribute, name.size(), name.data());
  name.resize(size_t(std::max<ssize_t>(nameLength, 0)));
  text += QStringLiteral("\t%1 = ").arg(Utf8(name));
  if (rank < 0) {
    H5Eclear2(H5E_DEFAULT);
    return result;
  }
  const hssize_t points = H5Sget_simple_extent_npoints(space);
  const bool signedType = sign == H5T_SGN_2;
  const bool knownSign = sign == H5T_SGN_2 || sign == H5T_SGN_NONE;

  if (rank == 0 || (rank == 1 && points == 1)) {
    // One value; a numeric scalar shows its value like a one-element array.
    if (typeClass == H5T_STRING) {
      QStringList s;
      QString why;
      if (ReadHDF5Strings(attribute, true, type, -1, -1, 1, &s, SIZE_MAX, &why) && !s.isEmpty()) {
        text += s[0] + QStringLiteral("\n");
        result = s[0];
      } else if (!why.isEmpty()) {
        text += QStringLiteral("(not read) %1\n").arg(why);
      }
    } else if (typeClass == H5T_FLOAT) {
      double v = 0;
      if (H5Aread(attribute, H5T_NATIVE_DOUBLE, &v) >= 0) text += QString::asprintf("%f\n", v);
    } else if (typeClass == H5T_INTEGER) {
      if (!knownSign || (size != 1 && size != 2 && size != 4 && size != 8)) return result;
      if (signedType) {
        // HDF5 converts on reading, so this one variable serves all four integer sizes and either
        // byte order.
        long long v = 0;
        if (H5Aread(attribute, H5T_NATIVE_LLONG, &v) < 0) return result;
        // A single signed byte is shown as a character: 65 prints as A. An unsigned byte is shown
        // as a number.
        text += size == 1 ? QString::asprintf("%c\n", int(char(v))) : QString::asprintf("%lld\n", v);
      } else {
        unsigned long long v = 0;
        if (H5Aread(attribute, H5T_NATIVE_ULLONG, &v) < 0) return result;
        text += QString::asprintf("%llu\n", v);
      }
    } else {
      text += QStringLiteral("\t\tData set has UNKNOWN type \n");
    }
    H5Eclear2(H5E_DEFAULT);
    return result;
  }

  if (rank == 1) {
    const size_t n = size_t(std::max<hssize_t>(points, 0));
    // Long arrays show their first values and their count.
    const size_t shown = std::min(n, kShownValues);
    // With 250 values the first 100 are listed, followed by the count 250.
    const QString more = n > shown ? QStringLiteral("...  (%1 values)").arg(qulonglong(n)) : QString();
    // An attribute cannot be read in part, so its whole size counts even though few values are
    // shown. Each element is taken as at least 8 bytes, the size of a value in the numeric buffers
    // below, and a longer string as its size plus a terminator. The long double product cannot
    // wrap round as an integer product could.
    if ((long double)n * (long double)std::max<size_t>(size + 1, 8) > (long double)HDF5ReadBudgetBytes()) {
      text += QStringLiteral("(%1 values, too many to read)\n").arg(qulonglong(n));
      return result;
    }
    QString line;
    if (typeClass == H5T_STRING) {
      QStringList s;
      QString why;
      if (!ReadHDF5Strings(attribute, true, type, -1, -1, n, &s, shown, &why)) {
        if (!why.isEmpty()) text += QStringLiteral("(not read) %1\n").arg(why);
        H5Eclear2(H5E_DEFAULT);
        return result;
      }
      for (const QString& e : s) line += e + QStringLiteral("  ");
    } else if (typeClass == H5T_FLOAT) {
      std::vector<double> v(n);
      if (H5Aread(attribute, H5T_NATIVE_DOUBLE, v.data()) < 0) return result;
      for (size_t i = 0; i < shown; ++i) line += QString::asprintf("%f  ", v[i]);
    } else if (typeClass == H5T_INTEGER) {
      if (!knownSign || (size != 1 && size != 2 && size != 4 && size != 8)) return result;
      if (signedType) {
        std::vector<long long> v(n);
        if (H5Aread(attribute, H5T_NATIVE_LLONG, v.data()) < 0) return result;
        for (size_t i = 0; i < shown; ++i) line += QString::asprintf("%lld  ", v[i]);
      } else {
        std::vector<unsigned long long> v(n);
        if (H5Aread(attribute, H5T_NATIVE_ULLONG, v.data()) < 0) return result;
        for (size_t i = 0; i < shown; ++i) line += QString::asprintf("%llu  ", v[i]);
      }
    } else {
      text += QStringLiteral("\t\tAttribute data has unknown type \n");
      return result;
    }
    text += line + more + QStringLiteral("\n");
    return result;
  }

  // With two or more dimensions only the shape and type are described, and no values are read.
  text += QStringLiteral("\t Rank : %1 \n\t Dimension sizes : ").arg(rank);
  for (hsize_t d : dims) text += QStringLiteral("%1 ").arg(qulonglong(d));
  text += QStringLiteral("\n");
  if (typeClass == H5T_STRING) {
    text += QStringLiteral("\t Attribute data has String type \n");
  } else if (typeClass == H5T_FLOAT) {
    if (size == 4 || size == 8) text += QStringLiteral("\t Attribute data is %1 bit Floats ").arg(size * 8);
  } else if (typeClass == H5T_INTEGER) {
    if (size == 1 || size == 2 || size == 4 || size == 8)
      text += QStringLiteral("\t Attribute data is %1 bit Integers ").arg(size * 8);
  } else {
    text += QStringLiteral("\t Attribute data has Unknown type \n");
  }
  return result;
}

// Returns the value alone, without name or line break, as getCalibration needs it. A failed read,
// an unsuitable type, a numeric scalar and two or more dimensions all give an empty string.
QString THDFFileInspectorWindow::readAttribute(hid_t attribute) {
  THid type(H5Aget_type(attribute));
  THid space(H5Aget_space(attribute));
  if (!type.valid() || !space.valid()) {
    H5Eclear2(H5E_DEFAULT);
    return QString();
  }
  const H5T_class_t typeClass = H5Tget_class(type);
  const size_t size = H5Tget_size(type);
  int rank = 0;
  Extents(space, &rank);
  const hssize_t points = H5Sget_simple_extent_npoints(space);
  QString text;
  const size_t n = size_t(std::max<hssize_t>(points, 0));
  const size_t shown = std::min(n, kShownValues);
  if ((long double)n * (long double)std::max<size_t>(size + 1, 8) > (long double)HDF5ReadBudgetBytes()) return QString();
  if (typeClass == H5T_STRING && (rank == 0 || rank == 1)) {
    QStringList s;
    if (!ReadHDF5Strings(attribute, true, type, -1, -1, n, &s, shown)) {
      H5Eclear2(H5E_DEFAULT);
      return QString();
    }
    // value(0) gives an empty string rather than failing if the list came back empty.
    if (rank == 0 || points == 1) return s.value(0);
    for (const QString& e : s) text += e + QStringLiteral("  ");
    return text;
  }
  if (rank != 1 || points < 1) return QString();
  // A single number gets no trailing spaces, so it can be used as it is.
  const bool one = points == 1;
  if (typeClass == H5T_FLOAT) {
    std::vector<double> v(n);
    if (H5Aread(attribute, H5T_NATIVE_DOUBLE, v.data()) < 0) return QString();
    for (size_t i = 0; i < shown; ++i) text += QString::asprintf(one ? "%f" : "%f  ", v[i]);
    return text;
  }
  if (typeClass != H5T_INTEGER) return QString();
  const H5T_sign_t sign = H5Tget_sign(type);
  if ((sign != H5T_SGN_2 && sign != H5T_SGN_NONE) || (size != 1 && size != 2 && size != 4 && size != 8))
    return QString();
  if (sign == H5T_SGN_2) {
    std::vector<long long> v(n);
    if (H5Aread(attribute, H5T_NATIVE_LLONG, v.data()) < 0) return QString();
    for (size_t i = 0; i < shown; ++i) text += QString::asprintf(one ? "%lld" : "%lld  ", v[i]);
  } else {
    std::vector<unsigned long long> v(n);
    if (H5Aread(attribute, H5T_NATIVE_ULLONG, v.data()) < 0) return QString();
    for (size_t i = 0; i < shown; ++i) text += QString::asprintf(one ? "%llu" : "%llu  ", v[i]);
  }
  return text;
}

// ---------------------------------------------------------------- dataset display

EMDDatagroup* THDFFileInspectorWindow::DatagroupOf(const std::string& path) const {
  // belongsToGroup decides the match; the first hit in the list is returned, or null if there is
  // none.
  if (!emdDatagroups) return nullptr;
  for (int64_t i = 0; i < emdDatagroups->size(); ++i) {
    EMDDatagroup* g = emdDatagroups->at(i);
    if (g && g->belongsToGroup(path.c_str())) return g;
  }
  return nullptr;
}

// Shows the dataset's metadata, then prepares its record and displays its values. The order
// matters: calibration supplies the dimension names, the default plane uses them, the selectors
// are set from the plane, and displayData reads the selectors.
void THDFFileInspectorWindow::displayDataset(QTreeWidgetItem*, QString path) {
  const std::string p = path.toUtf8().toStdString();
  H5::DataSet ds;
  if (!OpenDataSet(fileContent.get(), p, &ds)) {
    metadataText->setPlainText(QString());
    // The selector slots stay idle until a dataset is current again.
    currentDataSet = nullptr;
    Fail(QStringLiteral("Unable to open the dataset %1.").arg(path));
    return;
  }
  THid type(H5Dget_type(ds.getId()));
  THid space(H5Dget_space(ds.getId()));
  const H5T_class_t typeClass = type.valid() ? H5Tget_class(type) : H5T_NO_CLASS;
  const size_t size = type.valid() ? H5Tget_size(type) : 0;
  int rank = 0;
  const std::vector<hsize_t> dims = space.valid() ? Extents(space, &rank) : std::vector<hsize_t>();
  H5Eclear2(H5E_DEFAULT);

  // A null dataspace also reports rank 0, so it has to be told apart from a scalar.
  const bool nullSpace = space.valid() && H5Sget_simple_extent_type(space) == H5S_NULL;
  H5Eclear2(H5E_DEFAULT);
  QString dimensionText = QStringLiteral("dimension: ");
  if (nullSpace)
    dimensionText += QStringLiteral("none (no values)");
  else if (rank == 0)
    dimensionText += QStringLiteral("scalar");
  for (size_t i = 0; i < dims.size(); ++i)
    dimensionText += (i ? QStringLiteral(" x ") : QString()) + QString::number(qulonglong(dims[i]));
  dimensionText += QStringLiteral("\n");

  QString typeText;
  switch (typeClass) {
    case H5T_INTEGER: typeText = QStringLiteral("    %1 bit Integers: ").arg(size * 8); break;
    case H5T_FLOAT:
      typeText = QStringLiteral("    %1 bit Floating point numbers: ").arg(size * 8);
      break;
    case H5T_STRING: typeText = QStringLiteral("    Strings: "); break;
    case H5T_BITFIELD: typeText = QStringLiteral("    Bit Fields: "); break;
    case H5T_OPAQUE: typeText = QStringLiteral("    OPAQUE type: "); break;
    case H5T_COMPOUND: typeText = QStringLiteral("    COMPOUND type: "); break;
    case H5T_REFERENCE: typeText = QStringLiteral("    Data References: "); break;
    case H5T_ENUM: typeText = QStringLiteral("    Enums: "); break;
    case H5T_VLEN: typeText = QStringLiteral("    Vectors "); break;
    case H5T_ARRAY: typeText = QStringLiteral("    Arrays: "); break;
    default: typeText = QStringLiteral("    Unknown type "); break;
  }
  QString memberLines;
  if (typeClass == H5T_COMPOUND) {
    const int members = H5Tget_nmembers(type);
    for (int m = 0; m < members; ++m) {
      char* memberName = H5Tget_member_name(type, unsigned(m));
      char className[16] = "Unknown";
      getTypeString(H5Tget_member_class(type, unsigned(m)), className);
      memberLines += QStringLiteral("        Item %1: Name: \"%2\"   Type: %3\n")
                         .arg(m + 1)
                         .arg(QString::fromUtf8(memberName ? memberName : ""), QLatin1String(className));
      // HDF5 allocated the name, so HDF5 has to free it.
      if (memberName) H5free_memory(memberName);
    }
  }

  // Null if the path is unknown or names something other than a dataset.
  auto* record = dynamic_cast<HDFDataSet*>(fileContent->Find(p));
  if (!record) {
    metadataText->setPlainText(QString());
    currentDataSet = nullptr;
    return;
  }
  record->dataRank = rank;
  // Positions are reset only when the rank does not fit, so a dataset shown before comes back at
  // its last indices.
  if (record->selectorPositions.size() != size_t(std::max(rank, 0)))
    record->selectorPositions.assign(size_t(std::max(rank, 0)), 1);
  const int attributes = int(record->attributeList.size());
  // Sized once so that entries can be written by index; an attribute that cannot be opened leaves
  // its entry as it was.
  if (record->attributeTable.empty() && attributes > 0) record->attributeTable.resize(size_t(attributes));

  QString text = QStringLiteral("Dataset: %1\n").arg(path);
  text += typeText + dimensionText + memberLines;
  if (HDF5StoredOutside(ds.getId())) text += QStringLiteral("    Stored outside the file: its values are not read\n");
  text += QStringLiteral("    Number of attributes = %1\n").arg(attributes);
  for (int i = 0; i < attributes; ++i) {
    HDFAttributeEntry* a = record->attributeList.at(i);
    if (!a) continue;
    THid attribute(OpenAttribute(ds.getId(), a->attributeName));
    if (!attribute.valid()) {
      H5Eclear2(H5E_DEFAULT);
      continue;
    }
    const QString value = displayAttribute(attribute.get(), text);
    record->attributeTable[size_t(i)] = {Utf8(a->attributeName), value};
  }
  metadataText->setPlainText(text);
  currentDataSet = record;

  if (record->parentGroup && record->parentGroup->isEMDGroup && EndsWithData(path)) {
    EMDDatagroup* group = DatagroupOf(p);
    if (!group) {
      group = new EMDDatagroup(p.c_str());
      group->dimensionCount = uint32_t(std::max(rank, 0));
      group->dimensionSteps.assign(group->dimensionCount, 1.0f);
      group->dimensionNames.assign(group->dimensionCount, QString());
      // Unit 9 means not yet calibrated: getCalibration acts only while the first unit is 9 and
      // replaces all of them, so the vectors are read once per group.
      group->dimensionUnits.assign(group->dimensionCount, 9);
      if (!emdDatagroups) emdDatagroups = std::make_unique<TIndexedList<EMDDatagroup>>();
      emdDatagroups->append(group);
    }
    if (!group->dimensionUnits.empty() && group->dimensionUnits[0] == 9) {
      getCalibration(record);
      for (int j = 0; j < rank && j < numberOfSelectors && size_t(j) < group->dimensionNames.size(); ++j) {
        if (size_t(j) < dimensionTitleLabels.size()) dimensionTitleLabels[size_t(j)]->setText(group->dimensionNames[size_t(j)]);
        QCheckBox* box = dimensionCheckBoxes[size_t(j)];
        // The box text doubles as the mark of a complex dimension, and testing it keeps the slot
        // from being connected twice, which would redraw twice for one change.
        if (group->dimensionNames[size_t(j)].compare(QLatin1String("complex"), Qt::CaseInsensitive) == 0 &&
            box->text().compare(QLatin1String("join"), Qt::CaseInsensitive) != 0) {
          // The text goes before the state, so that dimensionBoxToggled recognises a join box and
          // leaves wholeDims alone. The connection comes last, so this first check does not
          // trigger a display.
          box->setText(QStringLiteral("join"));
          box->setChecked(true);
          dimensionSpinBoxes[size_t(j)]->setEnabled(false);
          connect(box, SIGNAL(stateChanged(int)), this, SLOT(joinComplexDataChanged(int)));
        }
      }
    }
  }

  // A fitting record has min(rank, 2) image axes: none for a scalar, one for a vector, two for
  // more. A plane left with one axis unchecked does not fit and goes back to the default.
  if (record->planeAxes.size() != size_t(std::min(std::max(rank, 0), 2)) ||
      int(record->wholeDims.size()) != std::max(rank, 0))
    DefaultPlane(record, rank);
  itemDataDock->setWindowTitle(path);
  setDataSelectors();
  displayData();
}

// Chooses the image axes and marks them as whole. Without usable names these are dimensions 0 and
// 1; if the EMD names are y, x, z the axes become x = 1 and y = 0, with wholeDims 1, 1, 0.
void THDFFileInspectorWindow::DefaultPlane(HDFDataSet* record, int rank) {
  record->planeAxes.clear();
  record->wholeDims.assign(size_t(std::max(rank, 0)), 0);
  if (rank <= 0) return;
  int x = 0, y = rank >= 2 ? 1 : -1;
  // The EMD dimension vectors name the image axes.
  if (EMDDatagroup* g = EndsWithData(Utf8(record->objectName)) ? DatagroupOf(record->objectName) : nullptr) {
    int nx = -1, ny = -1;
    for (int i = 0; i < rank && size_t(i) < g->dimensionNames.size(); ++i) {
      // If a name occurs twice, the first dimension carrying it counts.
      if (g->dimensionNames[size_t(i)].compare(QLatin1String("x"), Qt::CaseInsensitive) == 0 && nx < 0) nx = i;
      if (g->dimensionNames[size_t(i)].compare(QLatin1String("y"), Qt::CaseInsensitive) == 0 && ny < 0) ny = i;
    }
    // Both names are needed, and both dimensions must have a selector, or the user could not
    // change the choice.
    if (nx >= 0 && ny >= 0 && nx != ny && nx < numberOfSelectors && ny < numberOfSelectors) x = nx, y = ny;
  }
  record->planeAxes.push_back(x);
  record->wholeDims[size_t(x)] = 1;
  if (y >= 0) {
    record->planeAxes.push_back(y);
    record->wholeDims[size_t(y)] = 1;
  }
}

// Handles the boxes that take a dimension whole, including those of the image axes. With axes 0
// and 1, unchecking 1 leaves axis 0 and waits; checking 2 then gives the axes 0 and 2 and redraws.
void THDFFileInspectorWindow::dimensionBoxToggled(bool) {
  HDFDataSet* record = currentDataSet;
  if (!record || record->planeAxes.empty()) return;
  int changed = -1;
  for (int i = 0; i < numberOfSelectors; ++i)
    if (dimensionCheckBoxes[size_t(i)] == sender()) changed = i;
  // Join boxes are left to their own slot, joinComplexDataChanged.
  if (changed < 0 || size_t(changed) >= record->wholeDims.size() || IsJoinBox(changed)) return;
  const bool checked = dimensionCheckBoxes[size_t(changed)]->isChecked();
  // Remembered for the next setDataSelectors call, even when the image axes stay the same.
  record->wholeDims[size_t(changed)] = checked ? 1 : 0;
  std::vector<int> axes = record->planeAxes;
  const bool axis = IsPlaneAxis(record, changed);
  // Unchecking an image dimension frees its place; the next dimension checked
  // takes it. With both places taken, a checked box selects all of its dimension.
  if (!checked && axis) {
    axes.erase(std::find(axes.begin(), axes.end(), changed));
  } else if (checked && !axis && axes.size() < 2) {
    axes.push_back(changed);
    // The lower dimension becomes x unless the names below say otherwise.
    std::sort(axes.begin(), axes.end());
    // A dimension named y is the image's y, one named x its x.
    if (EMDDatagroup* g = EndsWithData(Utf8(record->objectName)) ? DatagroupOf(record->objectName) : nullptr) {
      auto named = [&](int i, const char* n) {
        return size_t(i) < g->dimensionNames.size() &&
               g->dimensionNames[size_t(i)].compare(QLatin1String(n), Qt::CaseInsensitive) == 0;
      };
      if (named(axes[0], "y") || named(axes[1], "x")) std::swap(axes[0], axes[1]);
    }
  } else {
    return;  // a "select all" box: read when loading
  }
  record->planeAxes = axes;
  // The old plane stays on view until a second axis is chosen.
  if (axes.size() < 2) {
    statusBar()->showMessage(QStringLiteral("Check a second dimension to show with the image."));
    return;
  }
  statusBar()->clearMessage();
  // The dimension that lost its place needs a usable spin box, and the new axis has to give up its
  // own, before the plane is read.
  setDataSelectors();
  displayData();
}

// The box text is what marks a joined dimension; displayDataset sets it.
bool THDFFileInspectorWindow::IsJoinBox(int i) const {
  return i >= 0 && i < numberOfSelectors &&
         dimensionCheckBoxes[size_t(i)]->text().compare(QLatin1String("join"), Qt::CaseInsensitive) == 0;
}

bool THDFFileInspectorWindow::IsPlaneAxis(const HDFDataSet* record, int i) {
  return std::find(record->planeAxes.begin(), record->planeAxes.end(), i) != record->planeAxes.end();
}

// Takes over the image and deletes it at the end. x runs down the rows, so an image of n x 1
// values becomes one column of n rows.
void THDFFileInspectorWindow::createTableFromImage(TImage* image) {
  dataTable->clear();
  dataTable->setRowCount(image->width);
  dataTable->setColumnCount(image->height);
  // Complex pixels are stored as pairs, and only the first value of each pair is shown.
  const int step = image->isComplex ? 2 : 1;
  for (int x = 0; x < image->width; ++x)
    for (int y = 0; y < image->height; ++y) {
      const float v = image->pixels[(size_t(y) * size_t(image->width) + size_t(x)) * size_t(step)];
      dataTable->setItem(x, y, new QTableWidgetItem(QString::number(double(v), 'g', 6)));
    }
  // The image's name carries the label that displayData made, which becomes the column heading.
  if (isEMDFile && currentDataSet && Utf8(currentDataSet->objectName).contains(QLatin1String("dim"), Qt::CaseInsensitive))
    dataTable->setHorizontalHeaderLabels(QStringList{image->name});
  delete image;
}

void THDFFileInspectorWindow::ShowNoValues(const QString& path, const QString& why) {
  imageWidget->SetImage(nullptr, true);
  // Clearing this along with the image keeps an earlier dataset's plane from being taken for this
  // one's.
  imageOf_ = nullptr;
  ShowImageView();
  itemDataDock->setWindowTitle(path + QStringLiteral(" --- ") + why);
  SetLoadButtons(false);
}

// Reads what the selectors ask for and puts it on view: numbers of rank 0 or 1 and strings as a
// table, numbers of higher rank as an image plane. It can be called again after any selector
// change; a failed read gives a message and leaves the earlier view in place.
void THDFFileInspectorWindow::displayData() {
  HDFDataSet* record = currentDataSet;
  if (!record) return;
  const QString path = Utf8(record->objectName);
  H5::DataSet ds;
  if (!OpenDataSet(fileContent.get(), record->objectName, &ds)) {
    Fail(QStringLiteral("Unable to open the dataset %1.").arg(path));
    return;
  }
  const hid_t dataset = ds.getId();
  THid type(H5Dget_type(dataset));
  THid fileSpace(H5Dget_space(dataset));
  if (!type.valid() || !fileSpace.valid()) {
    Fail(QStringLiteral("Unable to read the type or shape of %1.").arg(path));
    return;
  }
  int rank = 0;
  const std::vector<hsize_t> dims = Extents(fileSpace, &rank);
  const H5T_class_t typeClass = H5Tget_class(type);
  if (rank < 0) {
    Fail(QStringLiteral("Unable to read the shape of %1.").arg(path));
    return;
  }
  // A null dataspace or a zero extent: nothing to show or load.
  if (H5Sget_simple_extent_type(fileSpace) == H5S_NULL || H5Sget_simple_extent_npoints(fileSpace) <= 0) {
    H5Eclear2(H5E_DEFAULT);
    ShowNoValues(path, QStringLiteral("no values"));
    return;
  }
  if (HDF5StoredOutside(dataset)) {
    ShowNoValues(path, QStringLiteral("stored outside the file"));
    PutMessage(QStringLiteral("The dataset %1 is stored outside the file; Quarvel does not read it.").arg(path));
    return;
  }
  // The code below indexes planeAxes by rank, so the record has to fit it.
  if (record->planeAxes.empty() || int(record->wholeDims.size()) != rank) DefaultPlane(record, rank);
  if (rank >= 2 && record->planeAxes.size() < 2) return;  // waiting for the second image dimension
  const int xDim = rank >= 1 ? record->planeAxes[0] : 0;
  const int yDim = rank >= 2 && record->planeAxes.size() >= 2 ? record->planeAxes[1] : -1;

  // Join state.
  bool join = false;
  int complexIndex = 0;
  if (EndsWithData(path))
    if (EMDDatagroup* g = DatagroupOf(record->objectName))
      for (size_t i = 0; i < g->dimensionNames.size() && i < size_t(numberOfSelectors); ++i)
        if (g->dimensionNames[i].compare(QLatin1String("complex"), Qt::CaseInsensitive) == 0) {
          complexIndex = int(i);
          // The box decides: unchecked, the complex dimension is an ordinary one with its index in
          // the spin box.
          if (dimensionCheckBoxes[i]->isChecked()) join = true;
        }

  // The plane: the two image dimensions whole, one index in every further one.
  std::vector<hsize_t> start(dims.size(), 0), count(dims.size(), 1);
  for (int i = 0; i < rank; ++i) {
    const int value = i < numberOfSelectors ? dimensionSpinBoxes[size_t(i)]->value() : 1;
    // Zero-based and kept inside the extent: value 7 in a dimension of 5 reads index 4. The extent
    // is at least 1 here, because empty datasets have returned above, so the subtraction cannot
    // wrap.
    start[size_t(i)] = std::min<hsize_t>(hsize_t(std::max(value, 1) - 1), dims[size_t(i)] - 1);
    // A joined read begins with the real part at index 0.
    if (join && i == complexIndex) start[size_t(i)] = 0;
    if (i == xDim || i == yDim) start[size_t(i)] = 0, count[size_t(i)] = dims[size_t(i)];
    // Stores the spin box's own value, -1 for an image axis, so that setDataSelectors can restore
    // it.
    if (size_t(i) < record->selectorPositions.size()) record->selectorPositions[size_t(i)] = value;
  }
  const hsize_t W = rank >= 1 ? dims[size_t(xDim)] : 1, H = yDim >= 0 ? dims[size_t(yDim)] : 1;

  // Label from the dataset's own "name" and "units" attributes.
  QString label;
  if (!record->attributeTable.empty()) {
    // The first attribute whose name contains the fragment is taken in each pass. A name of
    // intensity with units [n_m] gives the label intensity [nm].
    for (const auto& [n, v] : record->attributeTable)
      if (n.contains(QLatin1String("name"))) {
        label = v;
        break;
      }
    for (const auto& [n, v] : record->attributeTable)
      if (n.contains(QLatin1String("units"))) {
        label += QLatin1Char(' ') + QString(v).remove(QLatin1Char('_'));
        break;
      }
  }
  const QString viewTitle = path + QLatin1String(kViewTitleTail);
  const int64_t budget = HDF5ReadBudgetBytes();
  // Compares in long double, so a product of large extents cannot overflow before it is refused.
  auto tooLarge = [&](long double bytes, const QString& what) {
    if (bytes <= (long double)budget) return false;
    PutMessage(QStringLiteral("%1 of %2 needs %3 MB, more than the %4 MB Quarvel takes for one read.")
                   .arg(what, path)
                   .arg(double(bytes / (1024.0L * 1024.0L)), 0, 'f', 0)
                   .arg(budget / (1024 * 1024)));
    return true;
  };
  // A scalar has no selection, which is passed on as null pointers.
  auto refused = [&](const std::vector<hsize_t>& s, const std::vector<hsize_t>& c) {
    QString why;
    if (HDF5ReadIsSafe(dataset, rank == 0 ? nullptr : s.data(), rank == 0 ? nullptr : c.data(), &why)) return false;
    PutMessage(QStringLiteral("The dataset %1 cannot be shown. %2").arg(path, why));
    return true;
  };

  hid_t memType = -1;
  ImageDataType pixelType = 0;
  size_t memSize = 0;
  // Supplies the memory type to read with, its size and the matching pixel type, so that the
  // buffer and the image made from it agree.
  if (PixelTypeOf(type, &memType, &pixelType, &memSize)) {
    const bool table = rank <= 1;
    if (table) {
      // A column of values: the first rows of a long one.
      const hsize_t rows = std::min<hsize_t>(W, std::min<hsize_t>(kMaxTableCells, hsize_t(TImage::kMaxSide)));
      std::vector<hsize_t> c = count;
      if (rank == 1) c[0] = rows;
      if (refused(start, c)) return;
      std::vector<char> buffer(size_t(rows) * memSize);
      hsize_t memDims[1] = {rows};
      THid memSpace(H5Screate_simple(1, memDims, nullptr));
      const bool ok =
          rank == 0 ? H5Dread(dataset, memType, H5S_ALL, H5S_ALL, H5P_DEFAULT, buffer.data()) >= 0
                    : H5Sselect_hyperslab(fileSpace, H5S_SELECT_SET, start.data(), nullptr, c.data(), nullptr) >= 0 &&
                          H5Dread(dataset, memType, memSpace, fileSpace, H5P_DEFAULT, buffer.data()) >= 0;
      if (!ok) {
        Fail(QStringLiteral("Unable to read %1.").arg(path));
        return;
      }
      auto* image = new TImage(int(rows), 1, buffer.data(), 90.0f, pixelType);
      image->SetName(label);
      createTableFromImage(image);
      ShowTable();
      if (rows < W)
        statusBar()->showMessage(QStringLiteral("Showing the first %1 of %2 values.").arg(qulonglong(rows)).arg(qulonglong(W)));
      dataTable->update();
      // With the table on view no plane is shown, so this disables loading.
      SetLoadButtons(ShowsPlaneOfCurrentDataSet());
      return;
    }
    // Comes before the sizes are cast to int for the image.
    if (W > uint64_t(TImage::kMaxSide) || H > uint64_t(TImage::kMaxSide)) {
      PutMessage(QStringLiteral("The plane of %1 (%2 x %3) is larger than an image can be (%4 pixels a side).")
                     .arg(path)
                     .arg(qulonglong(W))
                     .arg(qulonglong(H))
                     .arg(TImage::kMaxSide));
      return;
    }
    // For 4096 x 4096 two-byte values the estimate below is 16777216 x 6 bytes, or 96 MB, and 352
    // MB when joined.
    const uint64_t n = uint64_t(W) * uint64_t(H);
    // The raw plane, its float image and, when joined, the imaginary part and the complex image.
    if (tooLarge((long double)n * (long double)(memSize + (join ? 20 : 4)), QStringLiteral("A plane")) ||
        !EnoughMemoryFor(int64_t(n) * int64_t(memSize + (join ? 20 : 4)), QStringLiteral("Showing a plane of %1").arg(path)))
      return;
    std::vector<char> buffer;
    try {
      buffer.resize(size_t(n) * memSize);
    } catch (const std::bad_alloc&) {
      PutMessage(QStringLiteral("Not enough memory to read a plane of %1.").arg(path));
      return;
    }
    const bool plainAxes = xDim == 0 && yDim == 1;
    QString why;
    // Reads into the one buffer from whatever start says at the time of the call, so the imaginary
    // part needs only a changed start.
    auto readPlane = [&]() -> bool {
      why.clear();
      // A complex pair among the image dimensions cannot be a plane: the library refuses it.
      if (!(join && (complexIndex == xDim || complexIndex == yDim)))
        return ReadHDFPlane(dataset, memType, memSize, dims, start, buffer.data(), &why, xDim, yDim);
      if (!HDF5ReadIsSafe(dataset, start.data(), count.data(), &why)) return false;
      hsize_t memDims[1] = {hsize_t(n)};
      THid memSpace(H5Screate_simple(1, memDims, nullptr));
      return H5Sselect_hyperslab(fileSpace, H5S_SELECT_SET, start.data(), nullptr, count.data(), nullptr) >= 0 &&
             H5Dread(dataset, memType, memSpace, fileSpace, H5P_DEFAULT, buffer.data()) >= 0;
    };
    auto readFailed = [&](const QString& what) {
      if (!why.isEmpty())
        PutMessage(QStringLiteral("The dataset %1 cannot be shown. %2").arg(path, why));
      else
        Fail(what);
    };
    if (!readPlane()) {
      readFailed(QStringLiteral("Unable to read %1.").arg(path));
      return;
    }
    // The file gives the plane with the later of the two dimensions varying fastest.
    const bool columnMajor = plainAxes || xDim < yDim;
    try {
      auto* image = new TImage(int(W), int(H), nullptr, 90.0f, kFloatData);
      image->SetData(buffer.data(), pixelType, columnMajor);
      if (join) {
        // The same buffer is read into again, so the real part has to be in its image by now.
        start[size_t(complexIndex)] = 1;
        if (!readPlane()) {
          delete image;
          readFailed(QStringLiteral("Unable to read the imaginary part of %1.").arg(path));
          return;
        }
        TImage imaginary(int(W), int(H), nullptr, 90.0f, kFloatData);
        imaginary.SetData(buffer.data(), pixelType, columnMajor);
        // The joined image is built from both parts, which are not needed afterwards.
        auto* joined = new TImage(*image, imaginary);
        delete image;
        image = joined;
      }
      // The image keeps the dataset's name (or the one its attributes give).
      image->SetName(label.trimmed().isEmpty() ? path : label);
      imageWidget->SetImage(image, true);
      // Marks whose plane is on view; loading checks it against currentDataSet.
      imageOf_ = record;
      ShowImageView();
      itemDataDock->setWindowTitle(viewTitle);
      imageWidget->update();
    } catch (const std::bad_alloc&) {
      PutMessage(QStringLiteral("Not enough memory to show a plane of %1.").arg(path));
      return;
    } catch (const std::exception& e) {
      PutMessage(QStringLiteral("Unable to show a plane of %1: %2").arg(path, QString::fromLocal8Bit(e.what())));
      return;
    }
  } else if (typeClass == H5T_STRING) {
    // A table of the first rows and columns of a large one, bounded by memory.
    const hsize_t columns = rank >= 2 ? std::min<hsize_t>(H, kMaxTableColumns) : 1;
    // Rows get what the columns leave of the cell limit: 1000 x 1000 strings give 256 columns and
    // 32768 / 256 = 128 rows.
    const hsize_t rows = std::min<hsize_t>(W, std::max<hsize_t>(1, kMaxTableCells / columns));
    std::vector<hsize_t> c = count;
    if (rank >= 1) c[size_t(xDim)] = rows;
    if (yDim >= 0) c[size_t(yDim)] = columns;
    const size_t elementSize = H5Tget_size(type);
    const htri_t variable = H5Tis_variable_str(type);
    // The type size of a variable-length string says nothing of its length, so a flat 64 bytes is
    // counted for each.
    if (tooLarge((long double)rows * (long double)columns * (long double)(variable > 0 ? 64 : elementSize + 1 + 16),
                 QStringLiteral("A table")) ||
        refused(start, c))
      return;
    hsize_t memDims[1] = {rows * columns};
    THid memSpace(H5Screate_simple(1, memDims, nullptr));
    QStringList strings;
    if (rank > 0 && H5Sselect_hyperslab(fileSpace, H5S_SELECT_SET, start.data(), nullptr, c.data(), nullptr) < 0) {
      Fail(QStringLiteral("Unable to select the strings of %1.").arg(path));
      return;
    }
    QString why;
    if (!ReadHDF5Strings(dataset, false, type, rank == 0 ? H5S_ALL : memSpace.get(),
                         rank == 0 ? H5S_ALL : fileSpace.get(), size_t(rows * columns), &strings, SIZE_MAX, &why)) {
      Fail(why.isEmpty() ? QStringLiteral("Unable to read the strings of %1.").arg(path)
                         : QStringLiteral("Unable to read the strings of %1. %2").arg(path, why));
      return;
    }
    // The file gives the later dimension fastest; the table has x down and y across.
    if (yDim >= 0 && xDim > yDim) {
      QStringList t;
      t.reserve(strings.size());
      // With 3 rows and 2 columns, cell (1, 1) is at 1 * 3 + 1 = 4 in the file's order and moves
      // to 1 * 2 + 1 = 3 in the table's.
      for (hsize_t r = 0; r < rows; ++r)
        for (hsize_t k = 0; k < columns; ++k) t.append(strings.value(qsizetype(k * rows + r)));
      strings.swap(t);
    }
    createTableFromStringList(strings, int(rows), int(columns));
    // In an EMD file a path containing dim gets its column headed with the name and unit.
    if (isEMDFile && path.contains(QLatin1String("dim"), Qt::CaseInsensitive))
      dataTable->setHorizontalHeaderLabels(QStringList{label});
    ShowTable();
    if (rows < W || columns < H)
      statusBar()->showMessage(QStringLiteral("Showing the first %1 x %2 of %3 x %4 strings.")
                                   .arg(qulonglong(rows))
                                   .arg(qulonglong(columns))
                                   .arg(qulonglong(W))
                                   .arg(qulonglong(H)));
    dataTable->update();
  } else if (typeClass == H5T_BITFIELD || typeClass == H5T_OPAQUE || typeClass == H5T_COMPOUND ||
             typeClass == H5T_REFERENCE || typeClass == H5T_ENUM || typeClass == H5T_VLEN ||
             typeClass == H5T_ARRAY) {
    // These classes have no table or image form here: the view is emptied, which also disables
    // loading below.
    imageWidget->SetImage(nullptr, true);
    imageOf_ = nullptr;
    ShowImageView();
    itemDataDock->setWindowTitle(viewTitle);
  }
  // Loading needs this dataset's plane in the view.
  SetLoadButtons(ShowsPlaneOfCurrentDataSet());
}

// The conditions are needed together: an image can remain in the widget while a table covers it or
// after another dataset has been chosen.
bool THDFFileInspectorWindow::ShowsPlaneOfCurrentDataSet() const {
  return currentDataSet && imageOf_ == currentDataSet && !imageWidget->isHidden() && imageWidget->image != nullptr;
}

void THDFFileInspectorWindow::dataSelectorChanged(int) {
  // No dataset is current while setDataSelectors changes the controls, so those changes cause no
  // display.
  if (currentDataSet) displayData();
}

void THDFFileInspectorWindow::joinComplexDataChanged(int) {
  if (!currentDataSet) return;
  for (int i = 0; i < numberOfSelectors; ++i)
    if (dimensionCheckBoxes[size_t(i)] == sender()) {
      // Unjoined, the spin box chooses which of the two parts is shown.
      dimensionSpinBoxes[size_t(i)]->setEnabled(!dimensionCheckBoxes[size_t(i)]->isChecked());
      break;
    }
  displayData();
}

// ---------------------------------------------------------------- readers

TArray* THDFFileInspectorWindow::readData(const char* path) {
  // Reads a whole vector, or for higher ranks the plane of the first two dimensions at index 0 of
  // the others. The caller owns the array. A failed read gives null without a message.
  H5::DataSet ds;
  if (!OpenDataSet(fileContent.get(), path ? path : "", &ds)) {
    // The error text is fetched and dropped: callers learn of a failure by the null result alone.
    HDF5ErrorText();
    return nullptr;
  }
  THid type(H5Dget_type(ds.getId()));
  THid fileSpace(H5Dget_space(ds.getId()));
  if (!type.valid() || !fileSpace.valid()) return nullptr;
  int rank = 0;
  const std::vector<hsize_t> dims = Extents(fileSpace, &rank);
  if (rank < 0) return nullptr;
  const hsize_t W = First(dims), H = rank >= 2 ? Second(dims) : 1;
  // Array sizes are int, and an empty dataset has nothing to return.
  if (W > uint64_t(TImage::kMaxSide) || H > uint64_t(TImage::kMaxSide) || W == 0 || H == 0) return nullptr;
  hid_t memType;
  ImageDataType pixelType;
  size_t memSize;
  if (!PixelTypeOf(type, &memType, &pixelType, &memSize)) return nullptr;
  std::vector<hsize_t> start(dims.size(), 0), count(dims.size(), 1);
  if (rank >= 1) count[0] = W;
  if (rank >= 2) count[1] = H;
  if (rank > 0 && H5Sselect_hyperslab(fileSpace, H5S_SELECT_SET, start.data(), nullptr, count.data(), nullptr) < 0) {
    HDF5ErrorText();
    return nullptr;
  }
  const uint64_t n = uint64_t(W) * H;
  if ((long double)n * (long double)(memSize + 4) > (long double)HDF5ReadBudgetBytes()) return nullptr;
  QString why;
  if (!HDF5ReadIsSafe(ds.getId(), rank == 0 ? nullptr : start.data(), rank == 0 ? nullptr : count.data(), &why))
    return nullptr;
  hsize_t memDims[1] = {hsize_t(n)};
  THid memSpace(H5Screate_simple(1, memDims, nullptr));
  std::vector<char> buffer(size_t(n) * memSize);
  if (H5Dread(ds.getId(), memType, rank == 0 ? H5S_ALL : memSpace.get(), rank == 0 ? H5S_ALL : fileSpace.get(),
              H5P_DEFAULT, buffer.data()) < 0) {
    HDF5ErrorText();
    return nullptr;
  }
  if (rank <= 1) return new TArray(int(W), 1, buffer.data(), pixelType);
  auto* array = new TArray(int(W), int(H), kRealArray, nullptr);
  array->SetData(static_cast<void*>(buffer.data()), pixelType, true);
  return array;
}

// Fills the group's steps, units and names from the vectors dim1, dim2 and so on beside the
// dataset. The guard on unit 9 makes it run once for each group; steps of 1 and units of 0 are set
// first, so a missing vector keeps those.
void THDFFileInspectorWindow::getCalibration(HDFDataSet* dataSet) {
  if (!dataSet) return;
  EMDDatagroup* group = DatagroupOf(dataSet->objectName);
  if (!group || group->dimensionUnits.empty() || group->dimensionUnits[0] != 9) return;
  std::fill(group->dimensionSteps.begin(), group->dimensionSteps.end(), 1.0f);
  std::fill(group->dimensionUnits.begin(), group->dimensionUnits.end(), 0);
  const size_t slash = dataSet->objectName.rfind('/');
  // For data/2/data the prefix is data/2/, and the first dimension's vector is data/2/dim1.
  const std::string prefix = slash == std::string::npos ? std::string() : dataSet->objectName.substr(0, slash + 1);
  // These carry over from one dimension to the next.
  QString nameText, unitsText;
  float step = 1.0f;
  // dataRank is set by displayDataset, which has to come first.
  for (int d = 0; d < dataSet->dataRank && size_t(d) < group->dimensionCount; ++d) {
    const std::string vectorPath = prefix + "dim" + std::to_string(d + 1);
    auto* vector = dynamic_cast<HDFDataSet*>(fileContent->Find(vectorPath));
    if (!vector) continue;
    H5::DataSet ds;
    if (!OpenDataSet(fileContent.get(), vectorPath, &ds)) {
      HDF5ErrorText();
      continue;
    }
    auto take = [&](const QString& n, const QString& v) {
      if (n.contains(QLatin1String("name")))
        nameText = v;
      else if (n.contains(QLatin1String("units")))
        unitsText = v;
    };
    const int attributes = int(vector->attributeList.size());
    // Texts read earlier, here or by displayDataset, are reused; otherwise they are read now and
    // kept for later.
    if (!vector->attributeTable.empty()) {
      for (const auto& [n, v] : vector->attributeTable) take(n, v);
    } else if (attributes > 0) {
      vector->attributeTable.resize(size_t(attributes));
      for (int i = 0; i < attributes; ++i) {
        HDFAttributeEntry* a = vector->attributeList.at(i);
        if (!a) continue;
        THid attribute(OpenAttribute(ds.getId(), a->attributeName));
        if (!attribute.valid()) {
          H5Eclear2(H5E_DEFAULT);
          continue;
        }
        vector->attributeTable[size_t(i)] = {Utf8(a->attributeName), readAttribute(attribute.get())};
        take(vector->attributeTable[size_t(i)].first, vector->attributeTable[size_t(i)].second);
      }
    }
    if (TArray* values = readData(vectorPath.c_str())) {
      // A vector of one value has no step: it stays 1.
      step = values->width >= 2 ? values->data[1] - values->data[0] : 1.0f;
      delete values;
    }
    // [n_m] becomes nm. A unit other than A or nm leaves the 0 set above.
    unitsText.remove(QLatin1Char('_')).remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    group->dimensionSteps[size_t(d)] = step;
    if (unitsText.compare(QLatin1String("A"), Qt::CaseInsensitive) == 0)
      group->dimensionUnits[size_t(d)] = kImageAngstrom;
    else if (unitsText.compare(QLatin1String("nm"), Qt::CaseInsensitive) == 0)
      group->dimensionUnits[size_t(d)] = kImageNanometre;
    group->dimensionNames[size_t(d)] = nameText;
  }
}
