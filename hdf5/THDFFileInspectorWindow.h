#pragma once
// THDFFileInspectorWindow: browses one HDF5 (or EMD) file: a tree of its
// groups, datasets, named datatypes and attributes, the metadata of the item
// clicked, one plane of a dataset as an image or a table chosen with the
// dimension selectors, and buttons that load the shown plane (or a selected
// block, as a volume) as a document.
//
// It owns the content record and closes the file when it is destroyed. Every
// HDF5 failure is caught: the user is told, nothing opens and the window
// stays usable.

#include <hdf5.h>

#include <QMainWindow>
#include <QModelIndex>
#include <QString>
#include <memory>
#include <vector>

#include "hdf5/HDFFileContent.h"

class QCheckBox;
class QDockWidget;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTextEdit;
class QTreeWidget;
class QTreeWidgetItem;
class TArray;
class TImage;
class TImageWidget;

class THDFFileInspectorWindow : public QMainWindow {
  Q_OBJECT

 public:
  enum ItemType { kGroupItem = 0, kDataSetItem = 1, kTypeItem = 2, kAttributeItem = 3 };

  QDockWidget* fileItemsDock = nullptr;
  QDockWidget* itemDataDock = nullptr;
  QDockWidget* metadataDock = nullptr;
  QDockWidget* dataSelectorDock = nullptr;
  QTreeWidget* fileItemsTree = nullptr;
  QTableWidget* dataTable = nullptr;
  TImageWidget* imageWidget = nullptr;
  QWidget* dataSelectorPanel = nullptr;
  QTextEdit* metadataText = nullptr;
  std::vector<QSpinBox*> dimensionSpinBoxes;
  std::vector<QLabel*> dimensionRangeLabels;
  std::vector<QLabel*> dimensionIndexLabels;  // EMD files only
  std::vector<QLabel*> dimensionTitleLabels;  // EMD files only
  std::vector<QCheckBox*> dimensionCheckBoxes;
  QPushButton* loadImageButton = nullptr;
  QPushButton* loadAndDismissButton = nullptr;
  QPushButton* cancelButton = nullptr;
  int numberOfSelectors = 10;
  std::unique_ptr<HDFFileContent> fileContent;
  bool showAttributes = true;
  bool isEMDFile = false;
  bool hasEMDData = false;
  HDFDataSet* currentDataSet = nullptr;
  QTreeWidgetItem* currentItem = nullptr;
  QTreeWidgetItem* firstEMDDataItem = nullptr;
  std::unique_ptr<TIndexedList<EMDDatagroup>> emdDatagroups;

  explicit THDFFileInspectorWindow(HDFFileContent* content);
  ~THDFFileInspectorWindow() override;

  void displayFirstEMDDataset();
  void setDataSelectors();
  void createTableFromStringList(const QStringList& texts, int rows, int columns);
  void createStatusBar();
  static bool datasetDoubleClickedCallbackFunction(void* window, TImageWidget* widget);
  void datasetDoubleClicked(TImageWidget* widget);

  // Metadata texts.
  void displayGroup(QTreeWidgetItem* item, QString name);
  void displayType(QTreeWidgetItem* item, QString name);
  void displayAttribute(QString objectName, QString attributeName);
  // Appends the lines of an open attribute to text; gives its value when it
  // is one string, else an empty text.
  QString displayAttribute(hid_t attribute, QString& text);

  // Dataset display.
  void displayDataset(QTreeWidgetItem* item, QString path);
  void displayData();
  void createTableFromImage(TImage* image);

  // Readers and calibration.
  TArray* readData(const char* path);
  QString readAttribute(hid_t attribute);
  void getCalibration(HDFDataSet* dataSet);

  // A new image of the shown plane, or the section image of a new volume; null
  // when there is nothing to load (the reason was told).
  TImage* loadImageFromCurrentDataSet();

  // The full name of a tree item (its ancestors' texts joined with "/").
  static QString FullName(QTreeWidgetItem* item);
  // The tree item of a record's name, or null.
  QTreeWidgetItem* ItemOf(const std::string& name) const;

 public slots:
  void itemClicked(QModelIndex index);
  void dataSelectorChanged(int);
  void joinComplexDataChanged(int);
  void selectImage();
  void selectImageAndDismiss();
  void Dismiss();
  // A "select all" box changed: the first two checked dimensions are the image's.
  void dimensionBoxToggled(bool);

 private:
  void BuildTree();
  void DefaultPlane(HDFDataSet* record, int rank);
  bool IsJoinBox(int i) const;
  static bool IsPlaneAxis(const HDFDataSet* record, int i);

  void BuildSelectorPanel();
  void AddAttributeItems(QTreeWidgetItem* item, HDFFileObject* record);
  EMDDatagroup* DatagroupOf(const std::string& path) const;
  void ShowTable();
  void ShowImageView();
  void SetLoadButtons(bool enabled);
  bool ShowsPlaneOfCurrentDataSet() const;
  // Tells the user that `what` failed, with the library's reason.
  void Fail(const QString& what);
  void ShowLoaded(TImage* image);
  // Empties the view for a dataset without values to show; `why` goes to its title.
  void ShowNoValues(const QString& path, const QString& why);
  TImage* LoadVolume(hid_t dataset, const std::vector<hsize_t>& extents, int rank, float scaleX, float scaleY,
                     int unit, bool join, int complexIndex);

  std::vector<std::pair<QTreeWidgetItem*, std::string>> itemNames_;
  HDFDataSet* imageOf_ = nullptr;  // the dataset whose plane the image view shows
};

// Opens an HDF5 or EMD file in a new inspector window that deletes itself
// (closing the file) when closed; shows the first EMD data. Null, after a
// message, when the file cannot be read.
THDFFileInspectorWindow* OpenHDFFileInspector(const QString& path);
