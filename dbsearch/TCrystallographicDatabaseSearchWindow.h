#pragma once
// TCrystallographicDatabaseSearchWindow: searches the Crystallography Open
// Database, the Materials Project and OPTIMADE providers, lists and merges the
// hits, previews the selected structure and saves, shows or opens it.
//
// Every request runs as its own TDatabaseTransfer: a search (or page), the
// save/view/load download and the preview each keep theirs, and each handler
// acts on the transfer that finished, never on another request's.

#include <QList>
#include <QPointer>
#include <QString>

#include "app/TWindow.h"
#include "dbsearch/DatabaseAnswers.h"
#include "dbsearch/DatabaseEntry.h"
#include "formats/TCrystalStructureData.h"

class CrystalStructureData;

class QEnterEvent;
class QNetworkAccessManager;
class QNetworkRequest;
class QStandardItemModel;
class TCrystal;
class TCrystalDisplayWidget;
class TDatabaseTransfer;
struct TDatabaseSearchForm;

class TCrystallographicDatabaseSearchWindow : public TWindow {
  Q_OBJECT

 public:
  explicit TCrystallographicDatabaseSearchWindow(QWidget* parent = nullptr);
  ~TCrystallographicDatabaseSearchWindow() override;

  void activateWindow() override;

  // For tests and the preview: the form, the results and the preview crystal.
  TDatabaseSearchForm* form() const { return ui; }
  const QList<DatabaseEntry>& results() const { return searchResults; }
  DatabaseEntry getSelectedEntry() const { return selectedEntry; }
  bool hasSelection() const { return !selectedEntry.id.isEmpty(); }
  TCrystal* previewedCrystal() const { return previewCrystal; }
  bool isSearching() const { return searchInProgress; }
  QString nextPage() const { return paging.nextPageUrl; }
  int page() const { return paging.currentPage; }

  // The File > Open CIF reader behind the preview and the load: a file's
  // sites, operations (completed from its space group) and cell; false when
  // it gives no complete structure.
  bool parseCIFFile(const QString& path, QList<AtomSite>& atoms, QList<SymmetryOperation>& operations,
                    UnitCell& cell);
  // The structure record of a read file with its riding hydrogens (owned by the caller).
  CrystalStructureData* createCrystalStructureData(const QString& path, const QList<AtomSite>& atoms,
                                                   const QList<SymmetryOperation>& operations, const UnitCell& cell);
  // The same from the file alone: null (and a line in the log) when it does not parse.
  CrystalStructureData* createCrystalStructureData(const QString& path);
  // The riding hydrogens of the given data (the path is not read), or of the
  // file read afresh (empty, with a line in the log, when it does not parse).
  QList<AtomSite> findAllAttachedAtoms(const QString& path, const QList<AtomSite>& atoms,
                                       const QList<SymmetryOperation>& operations, const UnitCell& cell);
  QList<AtomSite> findAllAttachedAtoms(const QString& path);

  // A CIF file on disc opened in a new crystal window whose path it becomes (a
  // download is not written to a file first: it goes through
  // handleLoadCIFDownload). A file that gives no structure: the status says so.
  void loadStructureFileFromCIFFile(const QString& path);

  // Readers of the window's answers, by the names the window uses.
  DatabaseEntry parseOptimadeEntry(const QJsonObject& structure, const QString& source) const {
    return DatabaseAnswers::ParseOptimadeEntry(structure, source);
  }
  // Replaces the results by the entries of a COD result page.
  void parseCODResults(const QByteArray& data) { searchResults = DatabaseAnswers::ParseCODResults(data); }
  // Shows the text in the status line.
  void updateSearchProgress(const QString& text);
  // Whether CIF text names riding hydrogens, or any of the items attached
  // atoms can be worked out from.
  static bool shouldCalculateHydrogens(const QByteArray& cifText);
  static bool shouldCalculateAttachedAtoms(const QByteArray& cifText);

  // The CIF text of a JSON answer for the selected entry.
  QByteArray convertJsonToCIF(const QByteArray& json, QString* why = nullptr) const;

 public slots:
  void searchButtonClicked();
  void clearSearchClicked();
  void resultSelectionChanged();
  void downloadCIFClicked();
  void viewCIFTextClicked();
  void loadCIFForPreview();
  void loadStructureClicked();
  void closeButtonClicked();
  void databaseChanged();
  void nextPageClicked();
  void previousPageClicked();
  void goToPageClicked();
  void allResultsCheckboxChanged();
  void maxResultsValueChanged();
  // Says in the status line when the typed formula cannot be read.
  void formulaFieldChanged(const QString& text);
  void elementsFieldChanged(const QString&) {}
  void nameFieldChanged(const QString& text);
  void validateSearchForm();
  QList<QString> parseChemicalFormula(const QString& formula) {
    return DatabaseAnswers::ParseChemicalFormula(formula);
  }

 protected:
  void enterEvent(QEnterEvent* event) override;

 private:
  enum class Use { Save, View, Load };

  void enableSearchControls(bool enable);
  // The typed chemical formula (none: an empty list); false, with the reason
  // in the status line, when it cannot be read.
  bool typedFormula(QList<DatabaseAnswers::TFormulaCount>& counts);
  void enterSearchingState(const QString& status, const QString& buttonText);
  void endSearchingState();
  void performCODSearch();
  void performMaterialsProjectSearch();
  void performOptimadeSearch();
  void performOptimadeSearchWithUrl(const QString& url);
  TDatabaseTransfer* send(const QNetworkRequest& request);
  void watchRetries(TDatabaseTransfer* transfer);
  void handleSearchResponse(TDatabaseTransfer* transfer);
  void handleNetworkError(TDatabaseTransfer* transfer);
  void handleMultiDatabaseResponse(TDatabaseTransfer* transfer);
  void processMultiDatabaseResults();
  void cancelSearch();
  void dropTransfer(TDatabaseTransfer*& transfer);

  void setupResultsTable();
  void populateResultsTable();
  void updateStructureInfo(const DatabaseEntry& entry);
  void setupCrystalDisplay();
  void clearCrystalPreview();
  void updatePaginationControls();
  QString constructPaginationUrl(int offset) const;

  void startDownload(Use use);
  void handleDownload(TDatabaseTransfer* transfer, Use use);
  void handlePreviewCIFDownload(TDatabaseTransfer* transfer);
  void loadCIFFromData(const QByteArray& cif);
  void handleCIFDownload(const QByteArray& answer);
  void handleViewCIFTextDownload(const QByteArray& answer);
  void handleLoadCIFDownload(const QByteArray& answer);
  // The crystal of CIF text, or null with the reason in *why.
  TCrystal* crystalFromCif(const QByteArray& cif, QString* why, bool* incomplete = nullptr);
  void loadStructureFileFromCrystal(TCrystal* crystal);

  TDatabaseSearchForm* ui = nullptr;
  QNetworkAccessManager* networkManager = nullptr;
  TDatabaseTransfer* currentTransfer = nullptr;   // the running search or page
  TDatabaseTransfer* downloadTransfer = nullptr;  // the running save, view or load
  TDatabaseTransfer* previewTransfer = nullptr;
  QList<TDatabaseTransfer*> multiTransfers;
  QList<DatabaseEntry> multiResults;
  QString multiNextUrl;  // a further page one provider offered
  QStringList multiFailures;
  int pendingReplies = 0;
  int answeredReplies = 0;
  QStandardItemModel* resultsModel = nullptr;
  QList<DatabaseEntry> searchResults;
  bool searchInProgress = false;
  DatabaseEntry selectedEntry;
  DatabaseAnswers::TOptimadePaging paging;
  TCrystalDisplayWidget* crystalDisplay = nullptr;
  TCrystal* previewCrystal = nullptr;
};
