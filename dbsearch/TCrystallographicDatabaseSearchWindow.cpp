/*
 * Searches the COD, the Materials Project or a set of OPTIMADE servers, lists the hits, and
 * previews, saves, shows or opens the structure of the selected one. COD searches and page
 * requests end in handleSearchResponse; first OPTIMADE queries end in handleMultiDatabaseResponse,
 * which waits for all replies and merges them. Both fill searchResults, and the table cells hold
 * indexes into it. Selecting a row sets selectedEntry, which the preview, the downloads and the
 * JSON conversion read. Handlers ignore a transfer that is no longer the current one. The window
 * owns previewCrystal and detaches it from the display before deleting it.
 */
#include "dbsearch/TCrystallographicDatabaseSearchWindow.h"

#include <QCheckBox>
#include <QDebug>
#include <QDir>
#include <QEnterEvent>
#include <QHeaderView>
#include <QIcon>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QSettings>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTemporaryFile>
#include <QUrlQuery>
#include <cstdio>

#include "app/ScreenFit.h"
#include "app/ShellUtilities.h"
#include "app/TTextWindow.h"
#include "app/TToolWindow.h"
#include "app/WindowsMenu.h"
#include "core/UserMessages.h"
#include "crystal/TCrystal.h"
#include "dbsearch/DatabaseConfig.h"
#include "dbsearch/DatabaseSearchForm.h"
#include "dbsearch/DatabaseSearchHooks.h"
#include "dbsearch/DatabaseTransfer.h"
#include "dbsearch/MaterialsProjectCredentials.h"
#include "dialogs/TCrystalDisplayWidget.h"
#include "formats/CrystalStructureData.h"
#include "formats/TCrystalStructureData.h"

using namespace DatabaseAnswers;

namespace {

// "All results" empties the count and names the limit in its place.
void ShowAllResultsChoice(QCheckBox* all, QSpinBox* count, const QString& allText) {
  count->setEnabled(!all->isChecked());
  // Without the blocker, setting the count to 0 would reach maxResultsValueChanged, which unticks
  // the box that has just been ticked.
  const QSignalBlocker quiet(count);
  if (all->isChecked()) {
    count->setValue(0);
    // A spin box shows its special text at its minimum, which is 0 here, so the text appears
    // because the value was set to 0 first.
    count->setSpecialValueText(allText);
  } else {
    count->setValue(100);
  }
}

const char* const kUserAgent = "Quarvel/3.0";
const char* const kOptimadeAgent = "Quarvel/3.0 OPTIMADE Client";
const char* const kDataAccept = "text/plain, application/x-cif, */*";
// The row's index into the results, kept across sorting.
constexpr int kEntryRole = Qt::UserRole + 1;

// While this is null no crystal window can be opened, and the load methods delete the crystal they
// were about to hand over.
TSearchCrystalWindowOpener gOpener = nullptr;

// The server a request went to, as the messages name it: the COD server, or
// any other by its host name.
QString ServerName(const QUrl& url) {
  const TDatabaseConfig& c = DatabaseConfig();
  const QString host = url.host();
  // The test for an empty codDomain is needed because contains() is true for an empty string, and
  // any host would then be called the COD server.
  const bool cod = host.compare(QUrl(c.codBase).host(), Qt::CaseInsensitive) == 0 ||
                   (!c.codDomain.isEmpty() && host.contains(c.codDomain, Qt::CaseInsensitive));
  return cod ? QStringLiteral("COD server") : QStringLiteral("server %1").arg(host);
}

QString ErrorMessage(QNetworkReply::NetworkError code, const QString& text, const QUrl& url) {
  QString server = ServerName(url);
  QString first = server;
  // The name is put at the start of a sentence in some messages: "server example.org" becomes
  // "Server example.org", while "COD server" stays as it is. ServerName never returns an empty
  // text, so index 0 exists.
  first[0] = first[0].toUpper();
  switch (code) {
    case QNetworkReply::ConnectionRefusedError:
      return QStringLiteral("%1 refused connection. Server may be down for maintenance.").arg(first);
    case QNetworkReply::HostNotFoundError:
      return QStringLiteral("Cannot reach %1. Please check your internet connection.").arg(server);
    case QNetworkReply::TimeoutError:
      return QStringLiteral("%1 is not responding (timeout). Please try again later.").arg(first);
    default:
      return QStringLiteral("Network Error: %1").arg(text);
  }
}

// Adds the Materials Project credentials, only for its own servers.
void AddCredentials(QNetworkRequest& request, bool withEmailHeader, bool emailInAgent) {
  // The host decides, not the database chosen in the form. Page links are taken from a server's
  // answer and may name another host; such a request leaves here without the key.
  if (!DatabaseConfig().IsMaterialsProjectHost(request.url())) return;
  const TMaterialsProjectCredentials c = MaterialsProjectCredentials::Read();
  if (c.apiKey.isEmpty()) return;
  request.setRawHeader("X-API-KEY", c.apiKey.toUtf8());
  if (withEmailHeader && !c.email.isEmpty()) request.setRawHeader("X-USER-EMAIL", c.email.toUtf8());
  // This replaces the User-Agent header, so callers have to set their own agent before calling
  // AddCredentials, or theirs would overwrite the one with the address.
  if (emailInAgent && !c.email.isEmpty())
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Quarvel/3.0 (%1)").arg(c.email));
}

}  // namespace

void SetSearchCrystalWindowOpener(TSearchCrystalWindowOpener opener) { gOpener = opener; }
TSearchCrystalWindowOpener GetSearchCrystalWindowOpener() { return gOpener; }

// ---- construction ----

TCrystallographicDatabaseSearchWindow::TCrystallographicDatabaseSearchWindow(QWidget*) : TWindow(nullptr) {
  ui = new TDatabaseSearchForm;
  ui->setupUi(this);
  ui->searchButton->setDefault(true);
  setWindowIcon(QIcon(QStringLiteral(":/Images/database.png")));
  resize(900, 700);
  ui->maxResultsSpinBox->setRange(0, 99999);
  ui->maxResultsSpinBox->setValue(0);
  ui->maxResultsSpinBox->setSpecialValueText(QStringLiteral("All Results"));
  validateSearchForm();
  setupResultsTable();
  setupCrystalDisplay();
  networkManager = new QNetworkAccessManager(this);

  connect(ui->searchButton, &QPushButton::clicked, this, &TCrystallographicDatabaseSearchWindow::searchButtonClicked);
  connect(ui->clearButton, &QPushButton::clicked, this, &TCrystallographicDatabaseSearchWindow::clearSearchClicked);
  connect(ui->downloadCIFButton, &QPushButton::clicked, this,
          &TCrystallographicDatabaseSearchWindow::downloadCIFClicked);
  connect(ui->viewCIFTextButton, &QPushButton::clicked, this,
          &TCrystallographicDatabaseSearchWindow::viewCIFTextClicked);
  connect(ui->loadStructureButton, &QPushButton::clicked, this,
          &TCrystallographicDatabaseSearchWindow::loadStructureClicked);
  connect(ui->cancelButton, &QPushButton::clicked, this, &TCrystallographicDatabaseSearchWindow::closeButtonClicked);
  connect(ui->nextPageButton, &QPushButton::clicked, this, &TCrystallographicDatabaseSearchWindow::nextPageClicked);
  connect(ui->previousPageButton, &QPushButton::clicked, this,
          &TCrystallographicDatabaseSearchWindow::previousPageClicked);
  connect(ui->goToPageButton, &QPushButton::clicked, this, &TCrystallographicDatabaseSearchWindow::goToPageClicked);
  for (QRadioButton* b : {ui->codRadioButton, ui->materialsProjectRadioButton, ui->optimadeRadioButton})
    connect(b, &QRadioButton::clicked, this, &TCrystallographicDatabaseSearchWindow::databaseChanged);
  connect(ui->allResultsCheckBox, &QCheckBox::toggled, this,
          &TCrystallographicDatabaseSearchWindow::allResultsCheckboxChanged);
  connect(ui->maxResultsSpinBox, &QSpinBox::valueChanged, this,
          &TCrystallographicDatabaseSearchWindow::maxResultsValueChanged);
  connect(ui->elementsLineEdit, &QLineEdit::textChanged, this,
          &TCrystallographicDatabaseSearchWindow::validateSearchForm);
  {
    // The handlers are already connected. Unblocked, these changes would run
    // maxResultsValueChanged and allResultsCheckboxChanged during construction. If the COD is the
    // chosen database, databaseChanged() below replaces the 100 with "All Results".
    const QSignalBlocker spin(ui->maxResultsSpinBox);
    const QSignalBlocker box(ui->allResultsCheckBox);
    ui->maxResultsSpinBox->setValue(100);
    ui->allResultsCheckBox->setChecked(false);
    ui->maxResultsSpinBox->setEnabled(true);
  }
  for (QLineEdit* e :
       {ui->elementsLineEdit, ui->excludeLineEdit, ui->formulaLineEdit, ui->authorLineEdit, ui->codIdLineEdit})
    connect(e, &QLineEdit::returnPressed, this, &TCrystallographicDatabaseSearchWindow::searchButtonClicked);
  // Every database takes a formula: the COD in Hill order, the others through
  // OPTIMADE's reduced formula.
  connect(ui->formulaLineEdit, &QLineEdit::textChanged, this,
          &TCrystallographicDatabaseSearchWindow::validateSearchForm);
  connect(ui->formulaLineEdit, &QLineEdit::textChanged, this,
          &TCrystallographicDatabaseSearchWindow::formulaFieldChanged);
  connect(ui->elementsLineEdit, &QLineEdit::textChanged, this,
          &TCrystallographicDatabaseSearchWindow::elementsFieldChanged);
  // Brings labels, count and paging controls in line with the radio button that is checked at the
  // start. With Materials Project checked and no complete credentials, this already opens the
  // question about them.
  databaseChanged();
  SetupMenuCallBacks();
  SetWindowTitleText(this, "Crystallographic Database Search");
  SetCurrentTool(8);
  move(200, 200);
  FitWindowToScreen(this);
  show();
}

TCrystallographicDatabaseSearchWindow::~TCrystallographicDatabaseSearchWindow() {
  dropTransfer(currentTransfer);
  dropTransfer(downloadTransfer);
  dropTransfer(previewTransfer);
  for (TDatabaseTransfer* t : multiTransfers) {
    t->abort();
    t->deleteLater();
  }
  multiTransfers.clear();
  // The display holds a pointer to previewCrystal, so it has to let go before the crystal is
  // deleted.
  if (crystalDisplay) crystalDisplay->setCrystal(nullptr);
  delete previewCrystal;
  previewCrystal = nullptr;
  delete ui;
  ui = nullptr;
}

void TCrystallographicDatabaseSearchWindow::activateWindow() { TWindow::activateWindow(); }

void TCrystallographicDatabaseSearchWindow::enterEvent(QEnterEvent* event) { QWidget::enterEvent(event); }

void TCrystallographicDatabaseSearchWindow::dropTransfer(TDatabaseTransfer*& transfer) {
  if (!transfer) return;
  // Disconnecting comes before abort() so that a finished signal raised by the abort cannot reach
  // a handler of this window. The object goes through deleteLater() because it may still have
  // events or signals under way. The pointer is passed by reference and nulled, which makes a
  // second call do nothing.
  transfer->disconnect(this);
  transfer->abort();
  transfer->deleteLater();
  transfer = nullptr;
}

// ---- the form ----

void TCrystallographicDatabaseSearchWindow::databaseChanged() {
  validateSearchForm();
  ui->searchButton->setDefault(true);
  ui->clearButton->setDefault(false);
  ui->searchButton->setFocus();
  // The page controls belong to the answer of the database used before. updatePaginationControls
  // shows them again when an answer brings page links.
  for (QWidget* w : std::initializer_list<QWidget*>{ui->nextPageButton, ui->previousPageButton, ui->pageInfoLabel,
                                                     ui->goToPageLabel, ui->goToPageSpinBox, ui->goToPageButton})
    w->hide();
  if (ui->codRadioButton->isChecked()) {
    ui->codIdLabel->setText(QStringLiteral("COD ID:"));
    ui->codIdLineEdit->setPlaceholderText(QStringLiteral("e.g., 1000000, 100000*"));
    {
      // Both controls are set with their signals blocked, because each handler would change the
      // other control: a new count unticks the box, and a toggled box rewrites the count.
      const QSignalBlocker spin(ui->maxResultsSpinBox);
      ui->maxResultsSpinBox->setValue(0);
      ui->maxResultsSpinBox->setSpecialValueText(QStringLiteral("All Results"));
    }
    {
      const QSignalBlocker box(ui->allResultsCheckBox);
      ui->allResultsCheckBox->setChecked(true);
    }
    // The COD is searched without a limit: the box stays ticked and locked, and performCODSearch
    // turns the tick into a count of -1.
    ui->allResultsCheckBox->setEnabled(false);
    ui->maxResultsSpinBox->setEnabled(false);
    ui->allResultsCheckBox->setToolTip(QStringLiteral("Return all available results (no limit)"));
    return;
  }
  const bool mp = ui->materialsProjectRadioButton->isChecked();
  if (mp) {
    const TMaterialsProjectCredentials c = MaterialsProjectCredentials::Read();
    if (!c.complete()) {
      const QString question = QStringLiteral(
                                   "Materials Project requires API key and email address\nRegister for Free at %1\n"
                                   "In case you have registered, enter these now")
                                   .arg(DatabaseConfig().mpWebSite);
      if (!YesNoDialog(question.toUtf8().constData(), nullptr)) {
        enableSearchControls(true);
        return;
      }
      const QList<QString> values = setLicenseKey(QStringLiteral("Enter your Materials Project credentials:"), true);
      // A cancelled dialog gives an empty list and an accepted one gives key and address. The size
      // test covers the cancel and guards the two index accesses below.
      if (values.size() < 2) {
        enableSearchControls(true);
        return;
      }
      QString why;
      // A false result is no reason to stop: Write has already put the values into the session
      // copy, so searches in this session can use them. The user is told that they will not last.
      if (!MaterialsProjectCredentials::Write({values[0], values[1]}, &why))
        ui->statusLabel->setText(
            QStringLiteral("The credentials are kept for this session only (%1).").arg(why));
    }
    ui->codIdLabel->setText(QStringLiteral("MP ID:"));
    ui->codIdLineEdit->setPlaceholderText(QStringLiteral("e.g., mp-1234"));
  } else {
    ui->codIdLabel->setText(QStringLiteral("Structure ID:"));
    ui->codIdLineEdit->setPlaceholderText(QStringLiteral("Database-specific ID"));
  }
  ui->allResultsCheckBox->setEnabled(true);
  // Coming from the COD the box is still ticked, so the count shows the special text and stays
  // disabled. The 500 in the text is the number the searches ask for when the box is ticked; an
  // unticked box puts the count to 100.
  ShowAllResultsChoice(ui->allResultsCheckBox, ui->maxResultsSpinBox, QStringLiteral("All Results(500)"));
  ui->allResultsCheckBox->setToolTip(mp ? QStringLiteral("Routing request through OPTIMADE (no limit)")
                                        : QStringLiteral("Return all available results (no limit)"));
}

void TCrystallographicDatabaseSearchWindow::validateSearchForm() {
  // Excluded elements alone do not make a search. The formula is trimmed before the test and the
  // other fields are not, so a single blank counts as text in those but not in the formula.
  const bool any = !ui->elementsLineEdit->text().isEmpty() || !ui->codIdLineEdit->text().isEmpty() ||
                   !ui->authorLineEdit->text().isEmpty() || !ui->formulaLineEdit->text().trimmed().isEmpty();
  ui->searchButton->setEnabled(any && !searchInProgress);
}

void TCrystallographicDatabaseSearchWindow::enableSearchControls(bool enable) {
  // The search button stays enabled whatever the argument says, because during a search the same
  // button cancels it.
  ui->searchButton->setEnabled(true);
  for (QWidget* w : std::initializer_list<QWidget*>{ui->elementsLineEdit, ui->excludeLineEdit, ui->formulaLineEdit,
                                                     ui->authorLineEdit, ui->codIdLineEdit, ui->codRadioButton,
                                                     ui->materialsProjectRadioButton, ui->optimadeRadioButton})
    w->setEnabled(enable);
}

void TCrystallographicDatabaseSearchWindow::formulaFieldChanged(const QString& text) {
  QString why;
  if (text.trimmed().isEmpty() || ReadChemicalFormula(text, nullptr, &why)) {
    // The status line is shared with search results and download messages. It is reset here only
    // when it shows this method's own complaint, so correcting a formula does not wipe an
    // unrelated message.
    if (ui->statusLabel->text().startsWith(QLatin1String("Chemical formula not understood")))
      ui->statusLabel->setText(QStringLiteral("Ready to search"));
    return;
  }
  ui->statusLabel->setText(QStringLiteral("Chemical formula not understood: %1").arg(why));
}

bool TCrystallographicDatabaseSearchWindow::typedFormula(QList<TFormulaCount>& counts) {
  // True with an empty list means that no formula was typed, false that one was typed and cannot
  // be read. The list is cleared first so that earlier counts cannot survive an empty field.
  counts.clear();
  const QString text = ui->formulaLineEdit->text();
  if (text.trimmed().isEmpty()) return true;
  QString why;
  if (ReadChemicalFormula(text, &counts, &why)) return true;
  ui->statusLabel->setText(QStringLiteral("Chemical formula not understood: %1").arg(why));
  return false;
}

void TCrystallographicDatabaseSearchWindow::nameFieldChanged(const QString& text) {
  if (!text.isEmpty()) ui->elementsLineEdit->clear();
}

void TCrystallographicDatabaseSearchWindow::allResultsCheckboxChanged() {
  ShowAllResultsChoice(ui->allResultsCheckBox, ui->maxResultsSpinBox, QStringLiteral("All Results"));
  ui->searchButton->setDefault(true);
  ui->clearButton->setDefault(false);
  ui->searchButton->setFocus();
}

void TCrystallographicDatabaseSearchWindow::maxResultsValueChanged() {
  if (!ui->allResultsCheckBox->isChecked()) return;
  {
    // A new count means that a limit is wanted, so the box is unticked. Its signal is blocked
    // because allResultsCheckboxChanged would put the count back to 100: a count of 25 would be
    // lost at once.
    const QSignalBlocker box(ui->allResultsCheckBox);
    ui->allResultsCheckBox->setChecked(false);
  }
  ui->maxResultsSpinBox->setEnabled(true);
}

void TCrystallographicDatabaseSearchWindow::searchButtonClicked() {
  // The button starts and cancels. During a search its click, or Enter in one of the fields
  // connected to this method, goes to cancelSearch.
  if (searchInProgress) {
    cancelSearch();
    return;
  }
  // A formula that cannot be read searches nothing; the status says why.
  QList<TFormulaCount> formula;
  // This check comes before anything is cleared, so an unreadable formula leaves the results and
  // the preview of the last search in place.
  if (!typedFormula(formula)) return;
  searchResults.clear();
  resultsModel->clear();
  setupResultsTable();
  // The display must drop its pointer before the preview crystal is deleted; the same order is
  // kept wherever the preview is replaced.
  if (crystalDisplay) crystalDisplay->setCrystal(nullptr);
  delete previewCrystal;
  previewCrystal = nullptr;
  ui->viewCIFTextButton->setEnabled(false);
  ui->downloadCIFButton->setEnabled(false);
  ui->loadStructureButton->setEnabled(false);
  // Links, page number and filter of the last search must not carry over. The update below then
  // hides the page buttons until an answer brings new links.
  paging = TOptimadePaging();
  updatePaginationControls();
  if (ui->codRadioButton->isChecked()) performCODSearch();
  else if (ui->materialsProjectRadioButton->isChecked()) performMaterialsProjectSearch();
  else performOptimadeSearch();
}

void TCrystallographicDatabaseSearchWindow::cancelSearch() {
  qDebug() << "Cancelling search...";
  dropTransfer(currentTransfer);
  for (TDatabaseTransfer* t : multiTransfers) {
    // Disconnected first, as in dropTransfer: an aborted request must not be counted by
    // handleMultiDatabaseResponse, which would finish the cancelled search and write its own
    // status.
    t->disconnect(this);
    t->abort();
    t->deleteLater();
  }
  multiTransfers.clear();
  pendingReplies = 0;
  searchInProgress = false;
  enableSearchControls(true);
  ui->searchButton->setText(QStringLiteral("Search Database"));
  ui->searchProgressBar->hide();
  ui->statusLabel->setText(QStringLiteral("Search cancelled"));
}

void TCrystallographicDatabaseSearchWindow::clearSearchClicked() {
  for (QLineEdit* e :
       {ui->elementsLineEdit, ui->excludeLineEdit, ui->formulaLineEdit, ui->authorLineEdit, ui->codIdLineEdit})
    e->clear();
  // If the box was ticked, this runs allResultsCheckboxChanged, which enables the count and sets
  // it to 100.
  ui->allResultsCheckBox->setChecked(false);
  searchResults.clear();
  resultsModel->clear();
  setupResultsTable();
  // clearCrystalPreview writes its own status text, so "Ready to search" has to be set after it.
  clearCrystalPreview();
  ui->resultCountLabel->setText(QStringLiteral("0 results found"));
  ui->statusLabel->setText(QStringLiteral("Ready to search"));
}

void TCrystallographicDatabaseSearchWindow::closeButtonClicked() { close(); }

// ---- requests ----

TDatabaseTransfer* TCrystallographicDatabaseSearchWindow::send(const QNetworkRequest& request) {
  auto* t = new TDatabaseTransfer(networkManager, request, this);
  // Retries are watched before the transfer starts, so that the first one is reported too. Callers
  // connect to finished after send() returns, which relies on start() not emitting that signal
  // itself.
  watchRetries(t);
  t->start();
  return t;
}

void TCrystallographicDatabaseSearchWindow::watchRetries(TDatabaseTransfer* t) {
  // The delay comes in milliseconds and is shown in seconds with one decimal: 1500 reads "1.5 s".
  // Nothing else changes here; the search stays in progress while the transfer waits.
  connect(t, &TDatabaseTransfer::retrying, this, [this](TDatabaseTransfer*, int attempt, int delayMs, int status) {
    ui->statusLabel->setText(QStringLiteral("Server busy (HTTP %1), trying again in %2 s (retry %3 of %4)...")
                                 .arg(status)
                                 .arg(QString::number(delayMs / 1000.0, 'f', 1))
                                 .arg(attempt)
                                 .arg(DatabaseConfig().maxRetries));
  });
}

void TCrystallographicDatabaseSearchWindow::enterSearchingState(const QString& status, const QString& buttonText) {
  searchInProgress = true;
  enableSearchControls(false);
  // A range from 0 to 0 turns the bar into a busy indicator, as the length of a search is not
  // known.
  ui->searchProgressBar->setRange(0, 0);
  ui->searchProgressBar->show();
  ui->statusLabel->setText(status);
  // An empty text keeps the button's label; page requests use this.
  if (!buttonText.isEmpty()) ui->searchButton->setText(buttonText);
}

void TCrystallographicDatabaseSearchWindow::endSearchingState() {
  searchInProgress = false;
  enableSearchControls(true);
  ui->searchProgressBar->hide();
  ui->searchButton->setText(QStringLiteral("Search Database"));
}

void TCrystallographicDatabaseSearchWindow::performCODSearch() {
  QList<TFormulaCount> formula;
  // The result can be ignored: searchButtonClicked has already refused an unreadable formula, and
  // this reads the same field again for the counts.
  typedFormula(formula);
  QUrl url(DatabaseConfig().codBase + QStringLiteral("/cod/result"));
  // A count of -1 stands for no limit and is passed when the box is ticked; otherwise the number
  // in the spin box goes in as it is.
  url.setQuery(CodSearchQuery(SplitElementList(ui->elementsLineEdit->text()),
                              SplitElementList(ui->excludeLineEdit->text()), ui->codIdLineEdit->text(),
                              ui->authorLineEdit->text(),
                              ui->allResultsCheckBox->isChecked() ? -1 : ui->maxResultsSpinBox->value(),
                              CodHillFormula(formula)));
  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::UserAgentHeader, QLatin1String(kUserAgent));
  request.setRawHeader("Accept", "application/json");
  // handleSearchResponse accepts just the transfer that currentTransfer points to, so an earlier
  // one is dropped before the pointer is reused.
  dropTransfer(currentTransfer);
  currentTransfer = send(request);
  connect(currentTransfer, &TDatabaseTransfer::finished, this,
          &TCrystallographicDatabaseSearchWindow::handleSearchResponse);
  enterSearchingState(QStringLiteral("Searching COD database..."), QStringLiteral("Cancel"));
}

void TCrystallographicDatabaseSearchWindow::performMaterialsProjectSearch() {
  QList<TFormulaCount> formula;
  typedFormula(formula);
  // The filter is built from elements, excluded elements and formula. The ID and author fields do
  // not enter it.
  const QString filter =
      OptimadeFilter(SplitElementList(ui->elementsLineEdit->text()), SplitElementList(ui->excludeLineEdit->text()),
                     OptimadeReducedFormula(formula));
  // One request is sent, but it uses the lists and counters of the several-database search, so
  // that its answer goes through the same merging and reporting. They have to be emptied before
  // the request is counted.
  multiResults.clear();
  multiTransfers.clear();
  multiNextUrl.clear();
  pendingReplies = 0;
  answeredReplies = 0;
  const QString endpoint = DatabaseConfig().mpOptimadeBase + QStringLiteral("/v1/structures");
  const int limit = ui->allResultsCheckBox->isChecked() ? 500 : ui->maxResultsSpinBox->value();
  QUrl url(endpoint);
  QUrlQuery q;
  q.addQueryItem(QStringLiteral("filter"), filter);
  q.addQueryItem(QStringLiteral("page_limit"), QString::number(limit));
  q.addQueryItem(QStringLiteral("response_fields"), QLatin1String(kShortResponseFields));
  url.setQuery(q);
  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::UserAgentHeader, QLatin1String(kOptimadeAgent));
  request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
  AddCredentials(request, true, false);
  paging.filter = filter;
  // The spin box allows 0. The page size is kept at 1 or more because row numbers and page offsets
  // are multiplied by it.
  paging.pageSize = qMax(1, limit);
  TDatabaseTransfer* t = send(request);
  connect(t, &TDatabaseTransfer::finished, this, &TCrystallographicDatabaseSearchWindow::handleMultiDatabaseResponse);
  multiTransfers << t;
  ++pendingReplies;
  enterSearchingState(QStringLiteral("Searching Materials Project database"), QStringLiteral("Cancel"));
}

void TCrystallographicDatabaseSearchWindow::performOptimadeSearch() {
  QList<TFormulaCount> formula;
  typedFormula(formula);
  const TMaterialsProjectCredentials c = MaterialsProjectCredentials::Read();
  QStringList endpoints{DatabaseConfig().nomadBase + QStringLiteral("/prod/rae/optimade/v1/structures")};
  // Without both key and address the Materials Project is left out of the search, and the status
  // text set below says so.
  if (c.complete()) endpoints << DatabaseConfig().mpOptimadeBase + QStringLiteral("/v1/structures");
  const QString filter =
      OptimadeFilter(SplitElementList(ui->elementsLineEdit->text()), SplitElementList(ui->excludeLineEdit->text()),
                     OptimadeReducedFormula(formula));
  multiResults.clear();
  multiTransfers.clear();
  multiNextUrl.clear();
  pendingReplies = 0;
  answeredReplies = 0;
  paging.filter = filter;
  const QString& mpDomain = DatabaseConfig().mpDomain;
  for (const QString& endpoint : endpoints) {
    // The wanted count is 500 when the box is ticked. OptimadePageLimit turns it into a limit for
    // this endpoint, so two servers in one search may be asked for different numbers of entries.
    const int n = ui->allResultsCheckBox->isChecked() ? 500 : ui->maxResultsSpinBox->value();
    const int limit = OptimadePageLimit(endpoint, n);
    // As with the COD domain, an empty string would be contained in any endpoint, so it is ruled
    // out first.
    const bool mp = !mpDomain.isEmpty() && endpoint.contains(mpDomain);
    QUrl url(endpoint);
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("filter"), filter);
    q.addQueryItem(QStringLiteral("page_limit"), QString::number(limit));
    q.addQueryItem(QStringLiteral("response_fields"),
                   QLatin1String(mp ? kShortResponseFields : kLongResponseFields));
    url.setQuery(q);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QLatin1String(kOptimadeAgent));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    AddCredentials(request, true, false);
    TDatabaseTransfer* t = send(request);
    // The limit travels with the transfer because it can differ between endpoints.
    // handleMultiDatabaseResponse needs the one that belongs to the server whose next-page link it
    // keeps.
    t->setProperty("pageLimit", limit);
    connect(t, &TDatabaseTransfer::finished, this,
            &TCrystallographicDatabaseSearchWindow::handleMultiDatabaseResponse);
    multiTransfers << t;
    // The count of open replies decides when the search is over: each answer lowers it, and at 0
    // the merged results are shown.
    ++pendingReplies;
  }
  enterSearchingState(QStringLiteral("Searching %1 OPTIMADE databases").arg(endpoints.size()) +
                          (c.complete() ? QStringLiteral(" (including Materials Project)...")
                                        : QStringLiteral(" (NOMAD; Materials Project needs its credentials)...")),
                      QStringLiteral("Searching..."));
}

void TCrystallographicDatabaseSearchWindow::performOptimadeSearchWithUrl(const QString& urlText) {
  // Just one search runs at a time, and an empty link means that there is no such page.
  if (searchInProgress || urlText.isEmpty()) return;
  const QUrl url(urlText, QUrl::TolerantMode);
  // The page number changes before the answer is there. The old one is stored on the transfer so
  // that handleSearchResponse can put it back when the page cannot be fetched or read.
  const int pageBefore = paging.currentPage;
  paging.currentPage = PageFromUrl(urlText, paging.pageSize);
  enterSearchingState(QStringLiteral("Searching OPTIMADE databases..."), QString());
  QNetworkRequest request(url);
  request.setRawHeader("User-Agent", kUserAgent);
  request.setRawHeader("Accept", "application/json");
  AddCredentials(request, true, false);
  dropTransfer(currentTransfer);
  currentTransfer = send(request);
  // Marks the reply as a page of OPTIMADE results, which makes handleSearchResponse parse it as
  // such even if the COD button is checked by then.
  currentTransfer->setProperty("page", true);
  currentTransfer->setProperty("pageBefore", pageBefore);
  connect(currentTransfer, &TDatabaseTransfer::finished, this,
          &TCrystallographicDatabaseSearchWindow::handleSearchResponse);
}

// ---- replies ----

void TCrystallographicDatabaseSearchWindow::handleNetworkError(TDatabaseTransfer* t) {
  const QString body = QString::fromUtf8(t->body());
  const int status = t->httpStatus();
  // The user gets one sentence in the status line, while the log and standard output get the
  // details. The body is cut to 2000 characters, since an error page can be long, and the HTTP
  // status is left out of the log when it is not above 0.
  ui->statusLabel->setText(ErrorMessage(t->error(), t->errorString(), t->url()));
  QString log = QStringLiteral("Network error: %1").arg(t->errorString());
  if (status > 0) log += QStringLiteral(" (HTTP %1)").arg(status);
  if (!body.isEmpty()) log += QStringLiteral("\nServer response: %1").arg(body.left(2000));
  log += QLatin1Char('\n');
  Report(log);
  std::fprintf(stdout, "Network error: %s\nHTTP Status: %d\nResponse body: %s\n",
               t->errorString().toLatin1().constData(), status, body.left(2000).toLatin1().constData());
  std::fflush(stdout);
}

void TCrystallographicDatabaseSearchWindow::handleSearchResponse(TDatabaseTransfer* t) {
  // A transfer that was replaced or cancelled is no longer the current one, and its answer must
  // not overwrite newer results.
  if (t != currentTransfer) return;
  currentTransfer = nullptr;
  // This runs inside the transfer's own signal, so it cannot be deleted directly. It stays usable
  // until control returns to the event loop, which the reads of t below depend on.
  t->deleteLater();
  endSearchingState();
  const bool page = t->property("page").toBool();
  if (t->error() != QNetworkReply::NoError) {
    // A failed page leaves the shown page and its links as they were.
    if (page) paging.currentPage = t->property("pageBefore").toInt();
    handleNetworkError(t);
    updatePaginationControls();
    return;
  }
  const QByteArray body = t->body();
  if (ui->codRadioButton->isChecked() && !page) {
    parseCODResults(body);
  } else {
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &err);
    if (err.error != QJsonParseError::NoError) {
      if (page) paging.currentPage = t->property("pageBefore").toInt();
      ui->statusLabel->setText(QStringLiteral("Parse error: %1").arg(err.errorString()));
      return;
    }
    // The entries go into a local list first, so an answer without a structure list leaves
    // searchResults, and the table rows that index into it, as they were.
    QList<DatabaseEntry> entries;
    if (!ParseOptimadeResults(doc, paging, entries)) {
      if (page) paging.currentPage = t->property("pageBefore").toInt();
      ui->statusLabel->setText(QStringLiteral("Parse error: the answer holds no structure list"));
      return;
    }
    searchResults = entries;
  }
  populateResultsTable();
  updatePaginationControls();
  ui->statusLabel->setText(QStringLiteral("Found %1 results").arg(searchResults.size()));
  ui->resultCountLabel->setText(QStringLiteral("%1 results found").arg(searchResults.size()));
}

void TCrystallographicDatabaseSearchWindow::handleMultiDatabaseResponse(TDatabaseTransfer* t) {
  // Membership in the list plays the part that the pointer comparison has for single requests: a
  // transfer removed by a cancel or a new search is ignored.
  if (!multiTransfers.contains(t)) return;
  multiTransfers.removeOne(t);
  t->deleteLater();
  --pendingReplies;
  ++answeredReplies;
  if (t->error() == QNetworkReply::NoError) {
    QString next;
    bool ok = false;
    multiResults += ParseOptimadeAnswer(t->body(), t->url().host(QUrl::FullyDecoded), &ok, &next);
    // An answer that cannot be read is recorded as a failure, so the user does not take it for a
    // search without hits.
    if (!ok) t->setProperty("unreadable", true);
    // Only the first next-page link to arrive is kept. After a search over several servers, paging
    // therefore follows one of them, and which one depends on the order of the answers.
    if (multiNextUrl.isEmpty() && !next.isEmpty()) {
      multiNextUrl = next;
      // The address without its query is kept as the base for links to a page chosen by number.
      paging.baseUrl = t->url().adjusted(QUrl::RemoveQuery).toString();
      paging.pageSize = qMax(1, t->property("pageLimit").toInt());
    }
  } else {
    t->setProperty("failed", true);
    Report(QStringLiteral("%1 did not answer: %2\n").arg(t->url().host(), t->errorString()));
  }
  if (t->property("failed").toBool() || t->property("unreadable").toBool())
    multiFailures << QStringLiteral("%1: %2").arg(t->url().host(),
                                                   t->property("failed").toBool()
                                                       ? ErrorMessage(t->error(), t->errorString(), t->url())
                                                       : QStringLiteral("unreadable answer"));
  ui->statusLabel->setText(QStringLiteral("Received responses from %1 database(s)...").arg(answeredReplies));
  // Failed and unreadable replies lower the count as well, so one server that does not answer
  // cannot keep the search open once its transfer has finished.
  if (pendingReplies <= 0) processMultiDatabaseResults();
}

void TCrystallographicDatabaseSearchWindow::processMultiDatabaseResults() {
  // The merged list may be shorter than the sum of the answers. The counts shown below are taken
  // after merging, which is why they speak of unique structures.
  searchResults = MergeResults(multiResults);
  endSearchingState();
  populateResultsTable();
  QString status;
  if (ui->materialsProjectRadioButton->isChecked())
    status = QStringLiteral("Found %1 unique structures in Materials Project").arg(searchResults.size());
  else if (ui->optimadeRadioButton->isChecked())
    status = QStringLiteral("Found %1 unique structures across multiple databases").arg(searchResults.size());
  else
    status = ui->statusLabel->text();
  // A database that did not answer is said so, not passed over as "no hits".
  if (!multiFailures.isEmpty()) status += QStringLiteral("\nNo answer from %1").arg(multiFailures.join(QLatin1String("; ")));
  ui->statusLabel->setText(status);
  ui->resultCountLabel->setText(QStringLiteral("%1 Unique results found").arg(searchResults.size()));
  multiResults.clear();
  multiTransfers.clear();
  multiFailures.clear();
  // The merged list counts as page 1 with no way back. Going forward uses the one link kept from
  // the replies and may be empty, in which case the page buttons are hidden.
  paging.currentPage = 1;
  paging.nextPageUrl = multiNextUrl;
  paging.previousPageUrl.clear();
  updatePaginationControls();
}

// ---- results table and paging ----

void TCrystallographicDatabaseSearchWindow::setupResultsTable() {
  resultsModel = new QStandardItemModel(this);
  resultsModel->setHorizontalHeaderLabels({QStringLiteral("ID"), QStringLiteral("Formula"), QStringLiteral("Name"),
                                           QStringLiteral("Space Group"), QStringLiteral("System"),
                                           QStringLiteral("Authors"), QStringLiteral("Database")});
  ui->resultsTableView->setModel(resultsModel);
  ui->resultsTableView->horizontalHeader()->setStretchLastSection(true);
  ui->resultsTableView->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  ui->resultsTableView->setSelectionMode(QAbstractItemView::SingleSelection);
  // A fresh table lists the entries in their order until a header is clicked.
  ui->resultsTableView->setSortingEnabled(false);
  // Switching sorting on sorts at once by the column the header indicates. The -1 removes the
  // indicator beforehand, so the entries keep the order in which they were found.
  ui->resultsTableView->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  ui->resultsTableView->setSortingEnabled(true);
  // Six widths for seven columns: the last one, the database, stretches to fill what is left.
  const int widths[] = {80, 120, 150, 80, 80, 150};
  for (int i = 0; i < 6; ++i) ui->resultsTableView->setColumnWidth(i, widths[i]);
  // setModel() above gave the view a new selection model, so the connection has to be made again
  // each time, and after that call.
  connect(ui->resultsTableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &TCrystallographicDatabaseSearchWindow::resultSelectionChanged, Qt::UniqueConnection);
}

void TCrystallographicDatabaseSearchWindow::populateResultsTable() {
  // Sorting is off while the cells are filled, so row i stays entry i. Switching it on again at
  // the end sorts the full table once, by the column the user chose.
  ui->resultsTableView->setSortingEnabled(false);
  resultsModel->setRowCount(searchResults.size());
  for (int i = 0; i < searchResults.size(); ++i) {
    const DatabaseEntry& e = searchResults[i];
    const QString fields[] = {e.id, e.formula, e.name, e.spaceGroup, e.crystalSystem, e.authors, e.database};
    for (int c = 0; c < 7; ++c) {
      auto* item = new QStandardItem(fields[c]);
      // Sorting moves rows, so the row number does not identify an entry. Each cell carries the
      // index instead: if entry 7 is sorted to the top, a click on the first row still gives 7.
      item->setData(i, kEntryRole);
      resultsModel->setItem(i, c, item);
    }
    // Row numbers run on over the pages. On page 3 with 50 entries a page, the first row is (3 -
    // 1) * 50 + 0 + 1 = 101.
    resultsModel->setVerticalHeaderItem(
        i, new QStandardItem(QString::number((paging.currentPage - 1) * paging.pageSize + i + 1)));
  }
  ui->resultsTableView->setSortingEnabled(true);
}

void TCrystallographicDatabaseSearchWindow::resultSelectionChanged() {
  const QModelIndexList rows = ui->resultsTableView->selectionModel()->selectedRows();
  const bool one = rows.size() == 1;
  ui->downloadCIFButton->setEnabled(one);
  ui->viewCIFTextButton->setEnabled(one);
  ui->loadStructureButton->setEnabled(one);
  if (rows.isEmpty()) {
    // Resetting the entry leaves no download address behind, so startDownload returns early when
    // nothing is selected.
    selectedEntry = DatabaseEntry();
    clearCrystalPreview();
    return;
  }
  bool ok = false;
  const int index = rows.first().data(kEntryRole).toInt(&ok);
  // A cell without a stored index, or with one outside the current results, is ignored and the
  // earlier selection stays.
  if (!ok || index < 0 || index >= searchResults.size()) return;
  selectedEntry = searchResults[index];
  updateStructureInfo(selectedEntry);
  loadCIFForPreview();
}

void TCrystallographicDatabaseSearchWindow::updateStructureInfo(const DatabaseEntry& e) {
  ui->statusLabel->setText(QStringLiteral("%1\n%2\n%3\nSpace Group: %4")
                               .arg(e.name.isEmpty() ? QStringLiteral("Unknown compound") : e.name, e.formula,
                                    e.database, e.spaceGroup));
}

void TCrystallographicDatabaseSearchWindow::setupCrystalDisplay() {
  crystalDisplay = new TCrystalDisplayWidget(ui->crystalDisplayContainer);
  auto* layout = new QVBoxLayout(ui->crystalDisplayContainer);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(crystalDisplay);
  ui->resultsSplitter->setSizes({400, 300});
  ui->resultsSplitter->setStretchFactor(0, 1);
  ui->resultsSplitter->setStretchFactor(1, 1);
  clearCrystalPreview();
}

void TCrystallographicDatabaseSearchWindow::clearCrystalPreview() {
  // The display is detached first, then the crystal is deleted and the empty view repainted. The
  // status is overwritten too, so callers that want their own text must set it after this call.
  if (crystalDisplay) crystalDisplay->setCrystal(nullptr);
  delete previewCrystal;
  previewCrystal = nullptr;
  if (crystalDisplay) crystalDisplay->update();
  ui->statusLabel->setText(QStringLiteral("Select a structure to preview"));
}

QString TCrystallographicDatabaseSearchWindow::constructPaginationUrl(int offset) const {
  return ConstructPaginationUrl(paging, offset);
}

void TCrystallographicDatabaseSearchWindow::updatePaginationControls() {
  // A link in either direction is enough to show the page buttons. Each button is then enabled by
  // its own link, so on a first page "previous" is visible but grey.
  const bool more = !paging.nextPageUrl.isEmpty() || !paging.previousPageUrl.isEmpty();
  ui->nextPageButton->setVisible(more);
  ui->previousPageButton->setVisible(more);
  ui->pageInfoLabel->setVisible(more);
  ui->nextPageButton->setEnabled(!paging.nextPageUrl.isEmpty());
  ui->previousPageButton->setEnabled(!paging.previousPageUrl.isEmpty());
  ui->pageInfoLabel->setText(QStringLiteral("Page %1").arg(paging.currentPage));
  // Jumping to a page needs a base address to build the link from and a known number of pages
  // above 1. Without them, next and previous can still work on the links the server gave.
  const bool pages = more && !paging.baseUrl.isEmpty() && paging.totalPages > 1;
  ui->goToPageLabel->setVisible(pages);
  ui->goToPageSpinBox->setVisible(pages);
  ui->goToPageButton->setVisible(pages);
  // The total may be 0 when the server does not report it, and the range must not end below its
  // start.
  ui->goToPageSpinBox->setRange(1, qMax(1, paging.totalPages));
}

void TCrystallographicDatabaseSearchWindow::nextPageClicked() { performOptimadeSearchWithUrl(paging.nextPageUrl); }

void TCrystallographicDatabaseSearchWindow::previousPageClicked() {
  performOptimadeSearchWithUrl(paging.previousPageUrl);
}

void TCrystallographicDatabaseSearchWindow::goToPageClicked() {
  const int p = ui->goToPageSpinBox->value();
  if (p <= 0 || p > paging.totalPages) {
    qDebug() << "Invalid page number:" << p;
    return;
  }
  if (p == paging.currentPage) return;
  // Pages count from 1 and offsets from 0: page 3 with 20 entries a page starts at offset (3 - 1)
  // * 20 = 40. An empty result means that no link could be built, and nothing is requested.
  const QString url = constructPaginationUrl((p - 1) * paging.pageSize);
  if (!url.isEmpty()) performOptimadeSearchWithUrl(url);
}

// ---- downloads: preview, save, view, load ----

QByteArray TCrystallographicDatabaseSearchWindow::convertJsonToCIF(const QByteArray& json, QString* why) const {
  // The ID and formula come from selectedEntry, so it has to be the entry that the JSON belongs
  // to. startDownload sets it for the time of its handlers for this reason.
  return ConvertJsonToCIF(json, selectedEntry.id, selectedEntry.formula, why);
}

void TCrystallographicDatabaseSearchWindow::loadCIFForPreview() {
  if (selectedEntry.cifUrl.isEmpty()) {
    // A preview still loading for the row selected before must not appear under an entry that has
    // no data address.
    dropTransfer(previewTransfer);
    clearCrystalPreview();
    return;
  }
  // When the user moves quickly through the table, each new row drops the request of the last one,
  // so the preview shown is that of the latest selection.
  dropTransfer(previewTransfer);
  ui->statusLabel->setText(QStringLiteral("Loading structure..."));
  QNetworkRequest request(QUrl(selectedEntry.cifUrl, QUrl::TolerantMode));
  request.setHeader(QNetworkRequest::UserAgentHeader, QLatin1String(kUserAgent));
  request.setRawHeader("Accept", kDataAccept);
  // For structure data the address goes into the User-Agent header and not into a header of its
  // own, unlike in the searches. The call has to follow the line that sets the agent.
  if (IsMaterialsProjectEntry(selectedEntry)) AddCredentials(request, false, true);
  previewTransfer = send(request);
  previewTransfer->setProperty("entry", QVariant::fromValue(searchResults.indexOf(selectedEntry)));
  connect(previewTransfer, &TDatabaseTransfer::finished, this,
          &TCrystallographicDatabaseSearchWindow::handlePreviewCIFDownload);
}

void TCrystallographicDatabaseSearchWindow::handlePreviewCIFDownload(TDatabaseTransfer* t) {
  if (t != previewTransfer) return;
  previewTransfer = nullptr;
  t->deleteLater();
  if (t->error() != QNetworkReply::NoError) {
    ui->statusLabel->setText(QStringLiteral("Error loading structure: %1").arg(t->errorString()));
    return;
  }
  QByteArray cif = t->body();
  if (cif.isEmpty()) {
    ui->statusLabel->setText(QStringLiteral("Empty response received"));
    return;
  }
  // The body itself tells JSON from CIF. JSON is converted first, so loadCIFFromData deals with
  // CIF text alone.
  if (AnswerIsJson(cif)) {
    QString why;
    cif = convertJsonToCIF(cif, &why);
    if (cif.isEmpty()) {
      ui->statusLabel->setText(QStringLiteral("Failed to convert JSON structure data to CIF (%1)").arg(why));
      return;
    }
  }
  loadCIFFromData(cif);
}

TCrystal* TCrystallographicDatabaseSearchWindow::crystalFromCif(const QByteArray& cif, QString* why,
                                                                bool* incomplete) {
  const QString name = !selectedEntry.id.isEmpty() ? selectedEntry.id : QStringLiteral("structure");
  TCrystalStructureData data(cif, name);
  if (!data.isValid()) {
    if (why) *why = data.errorMessage();
    // Tells a caller that asks for it that the text held a cell or atoms but not enough for a
    // valid structure, as opposed to no structure at all.
    if (incomplete) *incomplete = data.hasUnitCell() || data.hasAtoms();
    return nullptr;
  }
  TCrystal* crystal = data.createCrystal();
  // The number of attached atoms is left in a property of the window, where loadCIFFromData picks
  // it up for its status text. It is valid right after a successful call and is replaced by the
  // next one.
  if (crystal) setProperty("attachedAtoms", int(data.attachedAtoms.size()));
  else if (why) *why = QStringLiteral("no crystal could be built");
  return crystal;
}

bool TCrystallographicDatabaseSearchWindow::parseCIFFile(const QString& path, QList<AtomSite>& atoms,
                                                         QList<SymmetryOperation>& operations, UnitCell& cell) {
  const TCrystalStructureData data(path);
  // On failure the three output arguments are left untouched.
  if (!data.isValid()) return false;
  atoms = data.basisAtoms;
  operations = data.symmetryOperations;
  cell = data.unitCell;
  return true;
}

CrystalStructureData* TCrystallographicDatabaseSearchWindow::createCrystalStructureData(
    const QString& path, const QList<AtomSite>& atoms, const QList<SymmetryOperation>& operations,
    const UnitCell& cell) {
  auto* record = new CrystalStructureData;
  record->setUnitCell(cell);
  record->setBasisAtoms(atoms);
  record->setSymmetryOperations(operations);
  record->filePath = path;
  // Space group, formula and riding hydrogens as the File > Open reader gives them.
  TCrystalStructureData data;
  data.unitCell = cell;
  data.basisAtoms = atoms;
  data.symmetryOperations = operations;
  // The arguments carry atoms, operations and cell but neither space group nor formula, so the
  // file at path is read once more for those. The caller owns the returned record.
  const TCrystalStructureData read(path);
  data.spaceGroupNumber = read.spaceGroupNumber;
  data.spaceGroupSymbol = read.spaceGroupSymbol;
  data.chemicalFormula = read.chemicalFormula;
  record->setSpaceGroupNumber(data.spaceGroupNumber);
  record->setSpaceGroupSymbol(data.spaceGroupSymbol);
  record->chemicalFormula = data.chemicalFormula;
  record->setAttachedAtoms(findAllAttachedAtoms(path, atoms, operations, cell));
  record->printStructureInfo();
  return record;
}

CrystalStructureData* TCrystallographicDatabaseSearchWindow::createCrystalStructureData(const QString& path) {
  QList<AtomSite> atoms;
  QList<SymmetryOperation> operations;
  UnitCell cell;
  // Reads the file into its parts and passes them to the overload above. Null means that the file
  // could not be parsed; otherwise the caller owns the record.
  if (!parseCIFFile(path, atoms, operations, cell)) {
    qDebug() << "Failed to parse CIF for crystal structure data";
    Report("Failed to parse CIF for crystal structure data \n");
    return nullptr;
  }
  CrystalStructureData* record = createCrystalStructureData(path, atoms, operations, cell);
  record->setAttachedAtoms(findAllAttachedAtoms(path));
  return record;
}

QList<AtomSite> TCrystallographicDatabaseSearchWindow::findAllAttachedAtoms(const QString&,
                                                                            const QList<AtomSite>& atoms,
                                                                            const QList<SymmetryOperation>& operations,
                                                                            const UnitCell& cell) {
  // A temporary record with just the cell, atoms and operations is enough for the calculation. The
  // path is not used, so the result depends on the values passed in and not on the file.
  TCrystalStructureData data;
  data.unitCell = cell;
  data.basisAtoms = atoms;
  data.symmetryOperations = operations;
  return data.findAllAttachedAtoms();
}

QList<AtomSite> TCrystallographicDatabaseSearchWindow::findAllAttachedAtoms(const QString& path) {
  QList<AtomSite> atoms;
  QList<SymmetryOperation> operations;
  UnitCell cell;
  if (!parseCIFFile(path, atoms, operations, cell)) {
    qDebug() << "Failed to parse CIF for attached atom calculation";
    Report("Failed to parse CIF for attached atom calculation \n");
    // An empty list can mean that no atoms are attached or that the file could not be read; the
    // log tells the two apart.
    return {};
  }
  return findAllAttachedAtoms(path, atoms, operations, cell);
}

void TCrystallographicDatabaseSearchWindow::loadCIFFromData(const QByteArray& cif) {
  if (crystalDisplay) crystalDisplay->setCrystal(nullptr);
  delete previewCrystal;
  previewCrystal = nullptr;
  try {
    QString why;
    TCrystal* crystal = crystalFromCif(cif, &why);
    if (!crystal) {
      ui->statusLabel->setText(QStringLiteral("Error parsing CIF file") +
                               (why.isEmpty() ? QString() : QStringLiteral(": %1").arg(why)));
      if (crystalDisplay) crystalDisplay->update();
      return;
    }
    // The crystal becomes previewCrystal before anything else is done with it, so the catch block
    // below can free it if a later step throws.
    previewCrystal = crystal;
    const int attached = property("attachedAtoms").toInt();
    ui->statusLabel->setText(attached == 0
                                 ? QStringLiteral("Structure loaded successfully")
                                 : QStringLiteral("Structure loaded with %1 attached atoms").arg(attached));
    // The entry's name is preferred, then its formula. With neither, the crystal keeps the name it
    // was created with.
    if (!selectedEntry.name.isEmpty()) previewCrystal->SetName(selectedEntry.name);
    else if (!selectedEntry.formula.isEmpty()) previewCrystal->SetName(selectedEntry.formula);
    if (crystalDisplay) {
      crystalDisplay->setCrystal(previewCrystal);
      crystalDisplay->update();
    }
  } catch (...) {
    // The display may already point to the new crystal when the exception comes, so it is detached
    // here as well before the delete.
    if (crystalDisplay) crystalDisplay->setCrystal(nullptr);
    delete previewCrystal;
    previewCrystal = nullptr;
    ui->statusLabel->setText(QStringLiteral("Error loading crystal structure"));
  }
}

void TCrystallographicDatabaseSearchWindow::downloadCIFClicked() { startDownload(Use::Save); }
void TCrystallographicDatabaseSearchWindow::viewCIFTextClicked() { startDownload(Use::View); }

void TCrystallographicDatabaseSearchWindow::loadStructureClicked() {
  if (selectedEntry.id.isEmpty()) {
    PutMessage(QStringLiteral("No Selection"), QStringLiteral("Please select a structure from the results table."));
    return;
  }
  if (previewCrystal) {
    // The crystal window gets a TCrystal of its own, because this window goes on showing
    // previewCrystal and deletes it at the next selection.
    loadStructureFileFromCrystal(new TCrystal(previewCrystal));
    ui->statusLabel->setText(QStringLiteral("Crystal structure loaded successfully"));
    return;
  }
  // Without a preview, for instance while it is still loading, the data is fetched again for this
  // purpose.
  startDownload(Use::Load);
}

void TCrystallographicDatabaseSearchWindow::startDownload(Use use) {
  if (selectedEntry.cifUrl.isEmpty()) {
    // Saving and viewing return without a word when the entry has no data address; loading says
    // why nothing happens.
    if (use == Use::Load) ui->statusLabel->setText(QStringLiteral("This entry names no structure data to load"));
    return;
  }
  ui->statusLabel->setText(use == Use::Save   ? QStringLiteral("Downloading CIF file...")
                           : use == Use::View ? QStringLiteral("Downloading data file...")
                                              : QStringLiteral("Loading crystal structure..."));
  ui->searchProgressBar->setRange(0, 0);
  ui->searchProgressBar->show();
  QNetworkRequest request(QUrl(selectedEntry.cifUrl, QUrl::TolerantMode));
  request.setHeader(QNetworkRequest::UserAgentHeader, QLatin1String(kUserAgent));
  if (use != Use::Save) request.setRawHeader("Accept", kDataAccept);
  if (IsMaterialsProjectEntry(selectedEntry)) AddCredentials(request, false, true);
  // There is one download at a time. Starting another drops the running one, whatever it was for.
  dropTransfer(downloadTransfer);
  downloadTransfer = send(request);
  // The answer belongs to the entry it was asked for, whatever is selected then.
  const DatabaseEntry entry = selectedEntry;
  connect(downloadTransfer, &TDatabaseTransfer::finished, this, [this, use, entry](TDatabaseTransfer* t) {
    if (t != downloadTransfer) return;
    downloadTransfer = nullptr;
    t->deleteLater();
    ui->searchProgressBar->hide();
    if (t->error() != QNetworkReply::NoError) {
      handleNetworkError(t);
      return;
    }
    const DatabaseEntry selected = selectedEntry;
    // The handlers and the JSON conversion read selectedEntry. If the user asks to save entry A
    // and then selects B, the answer must still be converted and named as A, so A is put in place
    // for the call and the selection is restored afterwards.
    selectedEntry = entry;
    if (use == Use::Save) handleCIFDownload(t->body());
    else if (use == Use::View) handleViewCIFTextDownload(t->body());
    else handleLoadCIFDownload(t->body());
    selectedEntry = selected;
  });
}

void TCrystallographicDatabaseSearchWindow::handleCIFDownload(const QByteArray& answer) {
  QByteArray data = answer;
  if (AnswerIsJson(data)) {
    QString why;
    data = convertJsonToCIF(data, &why);
    if (data.isEmpty()) {
      ui->statusLabel->setText(QStringLiteral("Failed to convert JSON structure data to CIF (%1)").arg(why));
      return;
    }
  }
  // An empty text means that the data may be saved. The test comes before the file dialog, so the
  // user is not asked for a name when there is nothing to write, such as when the server sent
  // something other than a CIF.
  const QString refusal = CifRefusal(data);
  if (!refusal.isEmpty()) {
    ui->statusLabel->setText(QStringLiteral("Nothing was saved: %1").arg(refusal));
    PutMessage(QStringLiteral("Save Error"), QStringLiteral("Nothing was saved. %1").arg(refusal));
    return;
  }
  QString folder = QSettings().value(QStringLiteral("simulation/opendirectory")).toString();
  if (folder.isEmpty()) folder = QDir::homePath();
  TFileDialogRequest request;
  request.caption = QStringLiteral("Save CIF File");
  request.directory = QDir(folder).filePath(DefaultCifFileName(selectedEntry));
  request.filter = QStringLiteral("CIF Files (*.cif);;All Files (*)");
  const QString path = GetSaveFileName(request);
  if (path.isEmpty()) {
    ui->statusLabel->setText(QStringLiteral("CIF download cancelled"));
    return;
  }
  // QSaveFile writes to a temporary file and replaces the target at commit(). An existing file
  // with the chosen name therefore survives a failed write.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    ui->statusLabel->setText(QStringLiteral("Could not create CIF file"));
    PutMessage(QStringLiteral("Save Error"), QStringLiteral("Could not create the CIF file."));
    return;
  }
  // After a short write commit() is not reached, and the destructor discards what was written.
  if (file.write(data) != data.size() || !file.commit()) {
    ui->statusLabel->setText(QStringLiteral("Error writing CIF file"));
    PutMessage(QStringLiteral("Save Error"), QStringLiteral("Error writing CIF file to disk."));
    return;
  }
  ui->statusLabel->setText(QStringLiteral("CIF file saved to: %1").arg(path));
  PutMessage(QStringLiteral("File Saved"), QStringLiteral("CIF file successfully saved to:\n%1").arg(path));
}

void TCrystallographicDatabaseSearchWindow::handleViewCIFTextDownload(const QByteArray& answer) {
  if (answer.isEmpty()) {
    ui->statusLabel->setText(QStringLiteral("Empty data file received"));
    PutMessage(QStringLiteral("Download Error"), QStringLiteral("Empty data file received from database."));
    return;
  }
  QByteArray content = answer;
  QString suffix = QStringLiteral("cif");
  // The text is shown as it came unless it is JSON. Readable JSON is indented; text that looks
  // like JSON but does not parse is shown unchanged with the suffix txt, so the user can still see
  // what the server sent.
  if (AnswerIsJson(answer, 50)) {
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(answer, &err);
    if (err.error == QJsonParseError::NoError) {
      content = doc.toJson(QJsonDocument::Indented);
      suffix = QStringLiteral("json");
    } else {
      suffix = QStringLiteral("txt");
    }
  }
  // The file lives as long as the window that shows it.
  auto* file = new QTemporaryFile(QDir::tempPath() + QStringLiteral("/quarvel_data_XXXXXX.") + suffix);
  // The text window is given a file name, not the content, so the bytes have to be flushed from
  // the buffer before it opens the file.
  if (!file->open() || file->write(content) != content.size() || !file->flush()) {
    delete file;
    ui->statusLabel->setText(QStringLiteral("Error creating temporary file"));
    PutMessage(QStringLiteral("File Error"), QStringLiteral("Could not create temporary file for data."));
    return;
  }
  auto* window = new TTextWindow(file->fileName());
  file->setParent(window);
  const QString kind = suffix == QLatin1String("json")  ? QStringLiteral("JSON")
                       : suffix == QLatin1String("cif") ? QStringLiteral("CIF")
                                                        : QStringLiteral("Structure Data");
  window->setWindowTitle(QStringLiteral("%1_%2").arg(
      kind, selectedEntry.name.isEmpty() ? selectedEntry.formula : selectedEntry.name));
  window->show();
  ui->statusLabel->setText(QStringLiteral("Data file displayed successfully"));
}

void TCrystallographicDatabaseSearchWindow::handleLoadCIFDownload(const QByteArray& answer) {
  if (answer.isEmpty()) {
    ui->statusLabel->setText(QStringLiteral("Empty CIF file received"));
    PutMessage(QStringLiteral("Download Error"), QStringLiteral("Empty CIF file received from database."));
    return;
  }
  QByteArray cif = answer;
  if (AnswerIsJson(cif)) {
    QString why;
    cif = convertJsonToCIF(cif, &why);
    if (cif.isEmpty()) {
      ui->statusLabel->setText(QStringLiteral("Failed to convert JSON structure data to CIF (%1)").arg(why));
      PutMessage(QStringLiteral("Conversion Error"), QStringLiteral("Failed to convert structure data to CIF format."));
      return;
    }
  }
  try {
    QString why;
    TCrystal* crystal = crystalFromCif(cif, &why);
    if (!crystal) {
      ui->statusLabel->setText(QStringLiteral("Error parsing CIF file") +
                               (why.isEmpty() ? QString() : QStringLiteral(": %1").arg(why)));
      return;
    }
    // Unlike in the preview, the formula does not stand in for a missing name here; the crystal
    // then keeps the name from crystalFromCif.
    if (!selectedEntry.name.isEmpty()) crystal->SetName(selectedEntry.name);
    // The crystal is handed over with this call and must not be used or deleted here afterwards.
    loadStructureFileFromCrystal(crystal);
    ui->statusLabel->setText(QStringLiteral("Crystal structure loaded successfully"));
  } catch (...) {
    ui->statusLabel->setText(QStringLiteral("Error loading crystal structure"));
  }
}

void TCrystallographicDatabaseSearchWindow::loadStructureFileFromCIFFile(const QString& path) {
  const TCrystalStructureData data(path);
  TCrystal* crystal = data.isValid() ? data.createCrystal() : nullptr;
  if (!crystal) {
    ui->statusLabel->setText(QStringLiteral("Error parsing CIF file"));
    if (crystalDisplay) {  // the preview stays as it was
      crystalDisplay->setCrystal(previewCrystal);
      crystalDisplay->update();
    }
    return;
  }
  TSearchCrystalWindowOpener opener = GetSearchCrystalWindowOpener();
  TWindow* window = opener ? opener(crystal, path) : nullptr;
  if (!window) {
    // Without an opener nobody took the crystal, so it is deleted here. Once an opener has been
    // called the crystal is its responsibility, even if it returned no window.
    if (!opener) delete crystal;
    PutMessage(QStringLiteral("The structure could not be opened in a crystal window."));
    return;
  }
  // There is a file behind this structure, so it is made the current one before the recent-files
  // menu is refreshed.
  setCurrentFile(path);
  updateRecentFileActions();
  AddWindowToWindowsMenu(window);
}

void TCrystallographicDatabaseSearchWindow::updateSearchProgress(const QString& text) {
  ui->statusLabel->setText(text);
}

bool TCrystallographicDatabaseSearchWindow::shouldCalculateHydrogens(const QByteArray& cifText) {
  // A plain text search: the item name counts wherever it stands, even in a comment of the CIF.
  return QString::fromUtf8(cifText).contains(QLatin1String("_atom_site_attached_hydrogens"));
}

bool TCrystallographicDatabaseSearchWindow::shouldCalculateAttachedAtoms(const QByteArray& cifText) {
  const QString text = QString::fromUtf8(cifText);
  // One of these names anywhere in the text is enough. They match as parts of longer names, so
  // "_geom_bond" is also found in "_geom_bond_distance".
  for (const char* item : {"_atom_site_attached_hydrogens", "_atom_site_calc_attached_atom", "_geom_bond",
                           "_atom_site.disorder", "_atom_site_calc_flag"})
    if (text.contains(QLatin1String(item))) return true;
  return false;
}

void TCrystallographicDatabaseSearchWindow::loadStructureFileFromCrystal(TCrystal* crystal) {
  if (!crystal) return;
  TSearchCrystalWindowOpener opener = GetSearchCrystalWindowOpener();
  // The crystal does not come from a file, so the window gets a placeholder name, and
  // setCurrentFile is not called as it is in loadStructureFileFromCIFFile. Ownership follows the
  // same rule as there: the crystal is deleted here only if there was no opener to take it.
  TWindow* window = opener ? opener(crystal, QStringLiteral("untitled")) : nullptr;
  if (!window) {
    if (!opener) delete crystal;
    PutMessage(QStringLiteral("The structure could not be opened in a crystal window."));
    return;
  }
  updateRecentFileActions();
  AddWindowToWindowsMenu(window);
}
