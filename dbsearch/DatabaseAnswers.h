#pragma once
// The pure half of the structure-database search: the queries it sends, the
// readers of the databases' answers, the merge of several answers, and the
// conversion of JSON structure answers into CIF text. Nothing here touches the
// network, a window or a file.

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

#include "dbsearch/DatabaseEntry.h"

namespace DatabaseAnswers {

// The two OPTIMADE response-field lists.
extern const char* const kShortResponseFields;
extern const char* const kLongResponseFields;

// A comma-separated element list: empty items dropped, the rest trimmed (a
// blank item stays as an empty text).
QStringList SplitElementList(const QString& text);

// A chemical formula as typed ("TiO2", "Ti O2", "Ca(OH)2", "C8H10N4O2"): each
// element with its count (an element written twice counted once, its counts
// added), in order of first appearance. False, with the reason in *why, for a text
// that is no formula (an unknown element, a count of 0, unbalanced brackets).
struct TFormulaCount {
  QString element;
  long long count = 0;
};
bool ReadChemicalFormula(const QString& text, QList<TFormulaCount>* counts, QString* why = nullptr);
// The reduced formula as OPTIMADE's chemical_formula_reduced writes it: counts
// divided by their greatest common divisor, elements in alphabetical order, a
// count of 1 left out ("O2Ti").
QString OptimadeReducedFormula(const QList<TFormulaCount>& counts);
// The formula as the COD searches it, counts as typed: Hill order (C, H, then
// alphabetical; alphabetical without carbon), elements apart ("O2 Ti", "C8 H10 N4 O2").
QString CodHillFormula(const QList<TFormulaCount>& counts);

// The OPTIMADE filter of required and excluded elements and a reduced formula
// (OptimadeReducedFormula); "nelements<=5" when all are empty. Quotes and
// backslashes in an element are escaped.
QString OptimadeFilter(const QStringList& required, const QStringList& excluded,
                       const QString& reducedFormula = QString());

// The COD search query: el1..el8, nel1..nel4, formula (CodHillFormula), id,
// author, limit (limit < 0: none).
QUrlQuery CodSearchQuery(const QStringList& required, const QStringList& excluded, const QString& id,
                         const QString& author, int limit, const QString& hillFormula = QString());

// The OPTIMADE page limit for an endpoint asked for n results.
int OptimadePageLimit(const QString& url, int n);

// The Materials Project summary answer; entries in array order.
QList<DatabaseEntry> ParseMaterialsProjectResults(const QJsonDocument& document);
// A COD result page: a JSON array or an HTML table (or bare CIF links).
QList<DatabaseEntry> ParseCODResults(const QByteArray& data);
// Distinct element symbols in order of first appearance.
QStringList ParseChemicalFormula(const QString& formula);

// One OPTIMADE structure of a multi-database answer from the host `source`.
DatabaseEntry ParseOptimadeEntry(const QJsonObject& structure, const QString& source);
// The entries of one multi-database answer (a JSON object with a "data" array);
// entries without an id are left out.
// *next receives the answer's link to its next page (empty: none).
QList<DatabaseEntry> ParseOptimadeAnswer(const QByteArray& body, const QString& source, bool* ok = nullptr,
                                         QString* next = nullptr);
// The same read through QJsonDocument. ParseOptimadeAnswer reads the usual answer
// straight from its bytes and gives exactly these entries; this is the reference.
QList<DatabaseEntry> ParseOptimadeAnswerThroughDocument(const QByteArray& body, const QString& source,
                                                        bool* ok = nullptr, QString* next = nullptr);

// Paging state that an OPTIMADE page answer reads and sets.
struct TOptimadePaging {
  int currentPage = 1;
  int totalPages = 1;
  int pageSize = 10;
  QString baseUrl;  // structures endpoint the pages are built from
  QString filter;
  QString nextPageUrl, previousPageUrl;
};
// The address of the page that starts at `offset`; empty without a base address.
QString ConstructPaginationUrl(const TOptimadePaging& paging, int offset);
// The page that a page address's "page_offset" stands for.
int PageFromUrl(const QString& url, int pageSize);
// A whole OPTIMADE page answer: its entries; sets the page links and count.
// False (and no entries) when the answer has no "data" array.
bool ParseOptimadeResults(const QJsonDocument& document, TOptimadePaging& paging, QList<DatabaseEntry>& entries);

// Merges the answers of several databases: an entry is dropped when an earlier
// one has the same formula and the same, non-empty, space group.
QList<DatabaseEntry> MergeResults(const QList<DatabaseEntry>& entries);

// The answer is JSON when its first `headBytes` bytes, trimmed, begin with { or [.
bool AnswerIsJson(const QByteArray& answer, int headBytes = 100);
// The answer is an HTML page rather than data.
bool AnswerIsHtml(const QByteArray& answer);
// Why these bytes are no CIF text worth saving (empty: they are).
QString CifRefusal(const QByteArray& answer);

// JSON structure answers to CIF text (UTF-8); empty when they cannot be
// converted, with the reason in *why. The Materials Project answer names its
// block and formula after the entry's id and formula.
QByteArray ConvertJsonToCIF(const QByteArray& json, const QString& id, const QString& formula,
                            QString* why = nullptr);
QByteArray ConvertOptimadeToCIF(const QByteArray& json, QString* why = nullptr);
QByteArray ConvertMaterialsProjectToCIF(const QByteArray& json, const QString& id, const QString& formula,
                                        QString* why = nullptr);

// The default name offered when an entry's CIF file is saved: "%1_%2.cif" of
// the name (or formula, or "structure") and the id, both made safe for a file name.
QString SafeFileNamePart(const QString& text);
QString DefaultCifFileName(const DatabaseEntry& entry);

}  // namespace DatabaseAnswers
