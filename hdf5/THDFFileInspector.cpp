/*
 * Builds a fixed-size dialog at set positions and fills one part of it, a tree of the file's
 * groups and datasets with their attributes. The work is done in the constructor: widgets are
 * created and named, then slots are matched by name, then one pass over the object list makes the
 * tree items. The dialog takes ownership of the content record it is given, and a null record
 * leaves the tree empty.
 */
#include "hdf5/THDFFileInspector.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QFrame>
#include <QHash>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTableView>
#include <QTreeWidget>

namespace {

// Makes a dock that can be moved but neither closed nor floated, with a named empty contents
// widget for children to be placed in. Qt's parent ownership frees both.
QDockWidget* Dock(QWidget* parent, const char* name, const char* contents, const QRect& geometry,
                  const QString& title) {
  auto* dock = new QDockWidget(parent);
  dock->setObjectName(QLatin1String(name));
  dock->setGeometry(geometry);
  dock->setFeatures(QDockWidget::DockWidgetMovable);
  dock->setWindowTitle(title);
  auto* w = new QWidget(dock);
  w->setObjectName(QLatin1String(contents));
  dock->setWidget(w);
  return dock;
}

template <class T>
T* Child(QWidget* parent, const char* name, const QRect& geometry) {
  auto* w = new T(parent);
  w->setObjectName(QLatin1String(name));
  w->setGeometry(geometry);
  return w;
}

// Looks texts up under the dialog's class name as context, since a free function has no tr() of
// its own.
QString Tr(const char* text) { return QCoreApplication::translate("THDFFileInspector", text); }

}  // namespace

THDFFileInspector::THDFFileInspector(HDFFileContent* content, QWidget* parent)
    : QDialog(parent), fileContent(content) {
  setObjectName(QStringLiteral("THDFFileInspector"));
  resize(870, 766);
  setMinimumSize(870, 766);
  setMaximumSize(870, 766);
  setWindowTitle(Tr("HDF File Inspector"));
  auto* buttons = Child<QDialogButtonBox>(this, "buttonBox", QRect(520, 730, 341, 32));
  buttons->setOrientation(Qt::Horizontal);
  buttons->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  dataDock = Dock(this, "hdfDataDockWidget", "dockWidgetContents", QRect(170, 160, 701, 401), Tr("Data"));
  dataDock->setAllowedAreas(Qt::RightDockWidgetArea);
  Child<QTableView>(dataDock->widget(), "tableView", QRect(0, 0, 701, 371));
  fileItemsDock = Dock(this, "fileItemsDockWidget", "fileItemsDockWidgetContents", QRect(0, 160, 171, 401),
                       Tr("FIle Content"));
  fileItemsDock->setAllowedAreas(Qt::LeftDockWidgetArea);
  fileItems = Child<QTreeWidget>(fileItemsDock->widget(), "fileItems", QRect(0, 0, 171, 371));
  fileItems->setFocusPolicy(Qt::NoFocus);
  fileItems->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  fileItems->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  fileItems->setProperty("showDropIndicator", false);
  fileItems->headerItem()->setText(0, QStringLiteral("1"));
  QDockWidget* metadata = Dock(this, "dockWidget", "dockWidgetContents_2", QRect(0, 560, 871, 161), Tr("Metadata"));
  Child<QPlainTextEdit>(metadata->widget(), "plainTextEdit", QRect(3, 0, 881, 131));
  QDockWidget* top = Dock(this, "dockWidget_2", "dockWidgetContents_3", QRect(0, 0, 871, 71), QString());
  top->setAllowedAreas(Qt::TopDockWidgetArea);
  Child<QLabel>(top->widget(), "label", QRect(0, 30, 41, 16))->setText(Tr("From:"));
  Child<QSpinBox>(top->widget(), "spinBox_3", QRect(160, 20, 61, 31));
  Child<QSpinBox>(this, "spinBox_2", QRect(40, 80, 61, 25));
  Child<QSpinBox>(this, "spinBox_4", QRect(120, 110, 61, 25));
  Child<QSpinBox>(this, "spinBox", QRect(270, 60, 61, 25));
  Child<QLabel>(this, "label_2", QRect(90, 120, 21, 16))->setText(Tr("To:"));
  auto* line = Child<QFrame>(this, "line", QRect(240, 70, 3, 61));
  line->setFrameShape(QFrame::VLine);
  line->setFrameShadow(QFrame::Sunken);
  auto* line2 = Child<QFrame>(this, "line_2", QRect(320, 120, 221, 16));
  line2->setFrameShape(QFrame::HLine);
  line2->setFrameShadow(QFrame::Sunken);
  // Matches slots by object name, so it must follow the setObjectName calls made in Dock and
  // Child.
  QMetaObject::connectSlotsByName(this);

  // The tree takes the contents widget's place in the dock, so from here on the dock's layout
  // sizes it and not the geometry given above.
  fileItemsDock->setWidget(fileItems);
  fileItems->setColumnCount(1);
  auto* header = new QTreeWidgetItem;
  header->setText(0, QStringLiteral("/"));
  fileItems->setHeaderItem(header);
  if (!fileContent) return;
  // Holds the groups met so far by full name. The list must name a group before its members, since
  // a member whose group is not yet here becomes a top-level item.
  QHash<QByteArray, QTreeWidgetItem*> groups;
  for (int64_t i = 0; i < fileContent->objectList.size(); ++i) {
    HDFFileObject* o = fileContent->objectList.at(i);
    if (!o || (o->objectKind != kHDFGroup && o->objectKind != kHDFDataSet)) continue;
    // The full name is shown at each level, not just its last part.
    const QString text = QString::fromUtf8(o->objectName.c_str());
    QTreeWidgetItem* parentItem = o->objectName.find('/') == std::string::npos
                                      ? nullptr
                                      : groups.value(QByteArray::fromStdString(CutAtLastSlash(o->objectName)));
    auto* item = parentItem ? new QTreeWidgetItem(parentItem, 0) : new QTreeWidgetItem(0);
    if (!parentItem) fileItems->addTopLevelItem(item);
    item->setText(0, text);
    // Only groups are entered, as only they can be parents of later objects.
    if (o->objectKind == kHDFGroup) groups.insert(QByteArray::fromStdString(o->objectName), item);
    for (int64_t k = 0; k < o->attributeList.size(); ++k)
      if (HDFAttributeEntry* a = o->attributeList.at(k))
        (new QTreeWidgetItem(item))->setText(0, QString::fromUtf8(a->attributeName.c_str()));
  }
}

THDFFileInspector::~THDFFileInspector() = default;
