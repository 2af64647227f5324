/*
 * Builds the search queries for online crystal structure databases, reads their answers into
 * DatabaseEntry rows and turns structure JSON into CIF text. The query side reduces a typed
 * formula to element counts, which are then written in the order each service expects. The reading
 * side takes JSON or, for COD, an HTML table, and gives rows a cifUrl, mostly put together from
 * DatabaseConfig and the percent-encoded id. For OPTIMADE a fast byte reader is tried first and
 * QJsonDocument takes over whatever it declines, so both must give the same rows. The CIF side
 * passes server text through the quoting helpers before it enters the output. Nothing is kept
 * between calls but constant patterns; the state of paging lives in the caller's TOptimadePaging.
 */
#include "dbsearch/DatabaseAnswers.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include "core/ElementTables.h"
#include "dbsearch/DatabaseConfig.h"

namespace DatabaseAnswers {

// Adjacent literals join into one comma-separated list, so the comma that ends a line must stay,
// or the last name on it and the first of the next would merge into one.
const char* const kShortResponseFields =
    "id,chemical_formula_reduced,chemical_formula_descriptive,elements,last_modified,lattice_vectors,"
    "cartesian_site_positions,species_at_sites";
// Beyond the short list this asks for the fractional positions and the symmetry operations, both
// of which ConvertOptimadeToCIF writes when they are there.
const char* const kLongResponseFields =
    "id,chemical_formula_reduced,chemical_formula_descriptive,elements,space_group_symbol,last_modified,"
    "immutable_id,structure_features,lattice_vectors,cartesian_site_positions,species_at_sites,"
    "fractional_site_positions,space_group_symmetry_operations_xyz";

namespace {

// Ids go into paths and queries percent-encoded, so "../" or "?" stays data. An id of
// unreserved characters alone (the usual one) is its own encoding.
QString Enc(const QString& id) {
  // The test spares the usual id a conversion: "mp-149" comes back as it is, while "a/b" becomes
  // "a%2Fb". An empty id also counts as plain and stays empty.
  const bool plain = std::all_of(id.begin(), id.end(), [](QChar ch) {
    const char16_t c = ch.unicode();
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
  });
  return plain ? id : QString::fromLatin1(QUrl::toPercentEncoding(id));
}

QString CodCifUrl(const QString& id) { return DatabaseConfig().codBase + "/cod/" + Enc(id) + ".cif"; }
// The answer behind this address is JSON, not CIF: its "data" array holds the "structure" object
// that ConvertMaterialsProjectToCIF reads.
QString MpStructureUrl(const QString& id) {
  return DatabaseConfig().mpRestBase + "/materials/summary/?material_ids=" + Enc(id) + "&_fields=structure";
}
QString McDownloadUrl(const QString& id) {
  return DatabaseConfig().materialsCloudArchiveBase + "/optimade/v1/structures/" + Enc(id) +
         "/download?response_format=cif";
}

// A value of another type, such as a number or null, gives the same empty text as a key that is
// absent.
QString Text(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  return v.isString() ? v.toString() : QString();
}
// The second key is also used when the first is present but empty or not a string.
QString TextOr(const QJsonObject& o, const char* a, const char* b) {
  const QString t = Text(o, a);
  return t.isEmpty() ? Text(o, b) : t;
}
// Missing values and numbers sent as strings both count as 0.
double Num(const QJsonValue& v) { return v.isDouble() ? v.toDouble() : 0.0; }
// An infinite or undefined value is written as 0, so "inf" or "nan" does not get into a numeric
// CIF field.
QString F(double v, int decimals) {
  if (!std::isfinite(v)) v = 0.0;
  return QString::number(v, 'f', decimals);  // always the C locale
}
// Backslashes are doubled before the quotes are escaped; the other way round, the backslashes just
// added for the quotes would be doubled too and the string would end early.
QString Quoted(const QString& element) {
  QString e = element;
  e.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
  e.replace(QLatin1Char('"'), QLatin1String("\\\""));
  return QLatin1Char('"') + e + QLatin1Char('"');
}

// Server text made fit for the CIF the search writes: a quote, a line feed
// or a leading "_" in an id or formula would otherwise end the value and start
// lines of the server's choosing.

// Characters that have no place in CIF text (controls other than tab and line feed).
QString CifText(const QString& text) {
  QString v = text;
  // The pair goes first, so that a CR LF becomes one line feed and not two when the single CRs are
  // replaced next.
  v.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  v.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  v.removeIf([](QChar ch) { return (ch.unicode() < 0x20 && ch != QLatin1Char('\n') && ch != QLatin1Char('\t')) || ch.unicode() == 0x7f; });
  return v;
}

// A data block name: "data_" takes one word of printable ASCII.
QString CifBlockName(const QString& id) {
  QString name;
  // Each unfit character is replaced by one "_", so "mp 149" gives "mp_149". The result is cut to
  // 70 characters, which makes 75 with the "data_" before it.
  for (QChar ch : id) name += ch.unicode() > 0x20 && ch.unicode() < 0x7f ? ch : QLatin1Char('_');
  if (name.isEmpty()) name = QStringLiteral("structure");
  return name.left(70);
}

// A value after its tag: quoted on its line when a quote character it does not
// hold can enclose it, otherwise a text field (on lines of its own; a line that
// would begin with ";" and so end the field gets a blank before it).
QString CifValue(const QString& text) {
  // Fe2 O3 becomes 'Fe2 O3', a value with an apostrophe is put in double quotes, and one with both
  // kinds of quote or a line feed goes into a text field.
  const QString v = CifText(text);
  if (!v.contains(QLatin1Char('\n'))) {
    if (!v.contains(QLatin1Char('\''))) return QLatin1Char('\'') + v + QLatin1Char('\'');
    if (!v.contains(QLatin1Char('"'))) return QLatin1Char('"') + v + QLatin1Char('"');
  }
  QString field = v;
  // The first line needs its own check because no line feed precedes it within the value, so the
  // replacement below would miss a ";" there.
  if (field.startsWith(QLatin1Char(';'))) field.prepend(QLatin1Char(' '));
  field.replace(QLatin1String("\n;"), QLatin1String("\n ;"));
  // The leading line feed puts the opening ";" at the start of a line, where CIF demands it.
  // Nothing follows the closing ";", so the caller has to end the line.
  return QStringLiteral("\n;\n%1\n;").arg(field);
}

// One value of a loop row (a label, an element, an operation): one word, as
// the line-by-line reader reads rows; blanks and controls become "_".
QString CifRowValue(const QString& text) {
  QString w;
  // CifText has already removed the other controls, so what is left to replace here are blanks,
  // tabs and line feeds, one "_" for each.
  for (QChar ch : CifText(text)) w += ch.isSpace() ? QLatin1Char('_') : ch;
  // A row must keep its number of columns, so an empty value is written as "?", the CIF mark for
  // unknown, instead of vanishing.
  if (w.isEmpty()) return QStringLiteral("?");
  static const QRegularExpression reserved(QStringLiteral("^(data_|loop_|save_|global_|stop_)"),
                                           QRegularExpression::CaseInsensitiveOption);
  const QChar first = w[0];
  // These beginnings mean something to a CIF reader: a tag, a comment, a quote, a text field or a
  // reserved word. A lone "?" or "." stands for a missing value, so as real text it has to be
  // quoted.
  const bool plain = !QStringLiteral("_#$'\"[];").contains(first) && !reserved.match(w).hasMatch() &&
                     w != QLatin1String("?") && w != QLatin1String(".");
  if (plain) return w;
  // Without blanks no quote inside the word can close it early.
  return w.contains(QLatin1Char('\'')) && !w.contains(QLatin1Char('"')) ? QLatin1Char('"') + w + QLatin1Char('"')
                                                                        : QLatin1Char('\'') + w + QLatin1Char('\'');
}

}  // namespace

// "Fe, O,,Si" gives Fe, O and Si: the empty part between the two commas is dropped and the blanks
// around the names are trimmed.
QStringList SplitElementList(const QString& text) {
  QStringList out;
  for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) out << part.trimmed();
  return out;
}

// Scans the text once and appends each element with its count to `out`; a closing bracket then
// multiplies what was added since its opening one. In Ca(OH)2 the bracket opens at index 1, so O
// and H become 2 while Ca stays 1. On failure `counts` is emptied and `why` holds the reason; on
// success `why` is cleared. Either pointer may be null.
bool ReadChemicalFormula(const QString& text, QList<TFormulaCount>* counts, QString* why) {
  auto fail = [&](const QString& reason) {
    if (why) *why = reason;
    if (counts) counts->clear();
    return false;
  };
  QList<TFormulaCount> out;
  // One frame per open bracket: where its elements start in `out`.
  QList<int> open;
  const QString f = text.trimmed();
  qsizetype i = 0;
  // Reads the digits at `i`, giving 1 when there are none. The limit is tested after each digit,
  // so a long run of digits stops the reading before the number can overflow. An explicit 0 passes
  // here and is refused by the callers.
  auto readCount = [&](long long* value) -> bool {
    qsizetype start = i;
    long long v = 0;
    while (i < f.size() && f[i].isDigit()) {
      v = v * 10 + f[i].digitValue();
      if (v > 1000000) return false;
      ++i;
    }
    *value = i == start ? 1 : v;
    return true;
  };
  if (f.isEmpty()) return fail(QStringLiteral("the formula is empty"));
  while (i < f.size()) {
    const QChar ch = f[i];
    if (ch.isSpace()) {
      ++i;
    } else if (ch == QLatin1Char('(') || ch == QLatin1Char('[')) {
      open.append(static_cast<int>(out.size()));
      ++i;
    } else if (ch == QLatin1Char(')') || ch == QLatin1Char(']')) {
      if (open.isEmpty()) return fail(QStringLiteral("a closing bracket has no opening one"));
      ++i;
      long long m = 1;
      if (!readCount(&m) || m == 0) return fail(QStringLiteral("a bracket's count is 0 or too large"));
      // The innermost bracket closes first, and its elements lie behind the start of the outer
      // one, so nested counts multiply: in (Al(OH)3)2 O and H go to 3 and then to 6, Al to 2.
      const int from = open.takeLast();
      for (int k = from; k < out.size(); ++k) out[k].count *= m;
    } else if (ch.isUpper() && ch.unicode() < 128) {
      QString symbol(ch);
      ++i;
      // A lower-case letter always joins the capital before it, so "Co" is cobalt and "CO" is
      // carbon and oxygen. There is no second try with one letter: "Cx" is refused, not read as C.
      if (i < f.size() && f[i].isLower() && f[i].unicode() < 128) symbol += f[i++];
      bool known = false;
      for (int z = 1; z <= kElementSymbolCount && !known; ++z) known = symbol == QLatin1String(ElementSymbol(z));
      if (!known) return fail(QStringLiteral("\"%1\" is no element").arg(symbol));
      long long n = 1;
      if (!readCount(&n) || n == 0) return fail(QStringLiteral("the count of %1 is 0 or too large").arg(symbol));
      out.append({symbol, n});
    } else {
      return fail(QStringLiteral("\"%1\" cannot stand in a formula").arg(ch));
    }
  }
  if (!open.isEmpty()) return fail(QStringLiteral("a bracket is not closed"));
  if (out.isEmpty()) return fail(QStringLiteral("the formula names no element"));
  // Each element once, in order of first appearance, then reduced.
  QList<TFormulaCount> merged;
  // CH3COOH arrives as C, H3, C, O, O, H and leaves as C2, H4, O2. A common divisor stays in the
  // counts, since CodHillFormula writes them in full; OptimadeReducedFormula takes it out.
  for (const TFormulaCount& c : out) {
    auto it = std::find_if(merged.begin(), merged.end(), [&](const TFormulaCount& m) { return m.element == c.element; });
    if (it == merged.end()) merged.append(c);
    else it->count += c.count;
  }
  if (counts) *counts = merged;
  if (why) why->clear();
  return true;
}

namespace {
// Works on its own copy of the list, which it sorts. With `hill` set and carbon present the order
// is C, H, then the rest by symbol; in all other cases it is by symbol alone, H included. Elements
// must occur once each, as ReadChemicalFormula leaves them.
QString WriteFormula(QList<TFormulaCount> counts, bool hill, const QString& separator) {
  const bool carbon =
      hill && std::any_of(counts.begin(), counts.end(), [](const TFormulaCount& c) { return c.element == "C"; });
  auto rank = [&](const TFormulaCount& c) {
    if (carbon && c.element == QLatin1String("C")) return 0;
    if (carbon && c.element == QLatin1String("H")) return 1;
    return 2;
  };
  std::sort(counts.begin(), counts.end(), [&](const TFormulaCount& x, const TFormulaCount& y) {
    if (rank(x) != rank(y)) return rank(x) < rank(y);
    return x.element < y.element;
  });
  QStringList parts;
  for (const TFormulaCount& c : counts)
    parts << (c.count == 1 ? c.element : c.element + QString::number(c.count));
  return parts.join(separator);
}
}  // namespace

QString OptimadeReducedFormula(const QList<TFormulaCount>& counts) {
  // Starting from 0 works because gcd(0, n) is n, so the first count sets the divisor. For C2 H4
  // O2 it ends at 2 and the text becomes "CH2O".
  long long g = 0;
  for (const TFormulaCount& c : counts) g = std::gcd(g, c.count);
  QList<TFormulaCount> reduced = counts;
  // An empty list leaves the divisor at 0, so this test also keeps the division from being reached
  // with it.
  if (g > 1)
    for (TFormulaCount& c : reduced) c.count /= g;
  return WriteFormula(reduced, false, QString());
}

// Counts are not reduced here: acetic acid gives "C2 H4 O2", with the blanks that separate
// elements in this notation.
QString CodHillFormula(const QList<TFormulaCount>& counts) { return WriteFormula(counts, true, QStringLiteral(" ")); }

// Requiring Fe and O without Si gives (elements HAS "Fe" AND elements HAS "O") AND (NOT elements
// HAS "Si"). With no condition at all the filter falls back to a limit on the number of elements,
// so the result is never empty.
QString OptimadeFilter(const QStringList& required, const QStringList& excluded, const QString& reducedFormula) {
  QStringList parts;
  if (!reducedFormula.isEmpty()) parts << QStringLiteral("chemical_formula_reduced=") + Quoted(reducedFormula);
  if (!required.isEmpty()) {
    QStringList clauses;
    for (const QString& e : required) clauses << QStringLiteral("elements HAS ") + Quoted(e);
    parts << QStringLiteral("(%1)").arg(clauses.join(QLatin1String(" AND ")));
  }
  if (!excluded.isEmpty()) {
    QStringList clauses;
    for (const QString& e : excluded) clauses << QStringLiteral("NOT elements HAS ") + Quoted(e);
    parts << QStringLiteral("(%1)").arg(clauses.join(QLatin1String(" AND ")));
  }
  return parts.isEmpty() ? QStringLiteral("nelements<=5") : parts.join(QLatin1String(" AND "));
}

// Elements become el1, el2 and so on, at most eight, and exclusions nel1 onwards, at most four;
// later ones are not sent. Blank id or author texts are left out, as is a negative limit, while a
// limit of 0 is sent.
QUrlQuery CodSearchQuery(const QStringList& required, const QStringList& excluded, const QString& id,
                         const QString& author, int limit, const QString& hillFormula) {
  QUrlQuery q;
  for (int i = 0; i < required.size() && i < 8; ++i) q.addQueryItem(QStringLiteral("el%1").arg(i + 1), required[i]);
  for (int i = 0; i < excluded.size() && i < 4; ++i) q.addQueryItem(QStringLiteral("nel%1").arg(i + 1), excluded[i]);
  if (!hillFormula.isEmpty()) q.addQueryItem(QStringLiteral("formula"), hillFormula);
  if (!id.trimmed().isEmpty()) q.addQueryItem(QStringLiteral("id"), id.trimmed());
  if (!author.trimmed().isEmpty()) q.addQueryItem(QStringLiteral("author"), author.trimmed());
  if (limit >= 0) q.addQueryItem(QStringLiteral("limit"), QString::number(limit));
  // The answer is read as JSON.
  q.addQueryItem(QStringLiteral("format"), QStringLiteral("json"));
  return q;
}

// For n = 100 a COD address gets 10, a Materials Project one 100 and any other host 50. The
// domains are tested for emptiness first because contains() is true for an empty text, which would
// make an unset domain match every address.
int OptimadePageLimit(const QString& url, int n) {
  const TDatabaseConfig& c = DatabaseConfig();
  if (!c.codDomain.isEmpty() && url.contains(c.codDomain)) return qMin(n, 10);
  if (!c.mpDomain.isEmpty() && url.contains(c.mpDomain)) return n;
  return qMin(n, 50);
}

// Elements of "data" that are not objects are skipped, and a document without that array gives an
// empty list. The pretty formula also serves as the name.
QList<DatabaseEntry> ParseMaterialsProjectResults(const QJsonDocument& document) {
  QList<DatabaseEntry> out;
  const QJsonArray data = document.object().value(QLatin1String("data")).toArray();
  for (const QJsonValue& v : data) {
    if (!v.isObject()) continue;
    const QJsonObject o = v.toObject();
    DatabaseEntry e;
    e.id = Text(o, "material_id");
    e.formula = Text(o, "formula_pretty");
    e.name = e.formula;
    const QJsonObject symmetry = o.value(QLatin1String("symmetry")).toObject();
    e.spaceGroup = Text(symmetry, "symbol");
    e.crystalSystem = Text(symmetry, "crystal_system");
    e.authors = QStringLiteral("Materials Project");
    e.journal = QStringLiteral("Materials Project Database");
    e.cifUrl = MpStructureUrl(e.id);
    e.database = QStringLiteral("Materials Project");
    out << e;
  }
  return out;
}

// Tries three readings in turn: a JSON array, the rows of an HTML table, and at last bare file
// names anywhere in the text. The later ones run only when the bytes are not valid JSON.
QList<DatabaseEntry> ParseCODResults(const QByteArray& data) {
  QList<DatabaseEntry> out;
  QJsonParseError err;
  const QJsonDocument doc = QJsonDocument::fromJson(data, &err);
  if (err.error == QJsonParseError::NoError) {
    // Valid JSON that is not an array ends the search here with no rows; it is not searched as
    // HTML.
    if (!doc.isArray()) return out;
    for (const QJsonValue& v : doc.array()) {
      if (!v.isObject()) continue;
      const QJsonObject o = v.toObject();
      DatabaseEntry e;
      e.id = TextOr(o, "file", "id");
      // Without an id there is no file address to build, so the entry is left out.
      if (e.id.isEmpty()) continue;
      e.formula = TextOr(o, "formula", "chemical_formula");
      // The name is the first filled one of mineral, chemname, commonname and title, and may stay
      // empty.
      e.name = TextOr(o, "mineral", "chemname");
      if (e.name.isEmpty()) e.name = TextOr(o, "commonname", "title");
      e.spaceGroup = TextOr(o, "sg", "space_group");
      e.crystalSystem = Text(o, "crystal_system");
      e.authors = Text(o, "authors");
      e.journal = Text(o, "journal");
      e.doi = Text(o, "doi");
      e.cifUrl = CodCifUrl(e.id);
      e.database = QStringLiteral("COD");
      out << e;
    }
    return out;
  }
  const QString text = QString::fromUtf8(data);
  // The lazy match ends at the first closing tag, so each row is captured alone, and the dot must
  // match line feeds because a row may span several lines.
  static const QRegularExpression row(QStringLiteral("<tr[^>]*>(.*?)</tr>"),
                                      QRegularExpression::CaseInsensitiveOption |
                                          QRegularExpression::DotMatchesEverythingOption);
  // The first group is the whole link and the second the digits of the file name, which serve as
  // the id. The address itself is built anew from that id rather than taken from the page.
  static const QRegularExpression link(QStringLiteral("href=['\"]([^'\"]*/(\\d+)\\.cif)['\"]"),
                                       QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression cell(QStringLiteral("<td[^>]*>(.*?)</td>"),
                                       QRegularExpression::CaseInsensitiveOption |
                                           QRegularExpression::DotMatchesEverythingOption);
  static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
  static const QRegularExpression formulaLike(QStringLiteral("^[A-Z][a-z]?\\d*"));
  static const QRegularExpression bare(QStringLiteral("(\\d{7})\\.cif"));
  auto rows = row.globalMatch(text);
  while (rows.hasNext()) {
    const QString r = rows.next().captured(1);
    if (r.contains(QLatin1String("<th"), Qt::CaseInsensitive)) continue;
    const QRegularExpressionMatch m = link.match(r);
    if (!m.hasMatch()) continue;
    DatabaseEntry e;
    e.id = m.captured(2);
    e.cifUrl = CodCifUrl(e.id);
    e.database = QStringLiteral("COD");
    QStringList cells;
    auto cs = cell.globalMatch(r);
    while (cs.hasNext()) {
      QString c = cs.next().captured(1);
      c.remove(tag);
      cells << c.trimmed();
    }
    if (cells.size() >= 2) {
      // The first cell that begins like an element symbol becomes the formula; the first other
      // cell that is filled and does not hold the id becomes the name. Cells "1000041", "NaCl",
      // "Halite" give the formula NaCl and the name Halite: the last also looks like a symbol, but
      // the formula is taken by then.
      for (const QString& c : cells) {
        if (e.formula.isEmpty() && formulaLike.match(c).hasMatch()) {
          e.formula = c;
          continue;
        }
        if (!c.isEmpty() && !c.contains(e.id) && e.name.isEmpty()) e.name = c;
      }
    }
    out << e;
  }
  // With no usable table row, any seven digits before ".cif" are taken as an entry, which then has
  // a made-up name and no formula.
  if (out.isEmpty()) {
    auto it = bare.globalMatch(text);
    while (it.hasNext()) {
      DatabaseEntry e;
      e.id = it.next().captured(1);
      e.cifUrl = CodCifUrl(e.id);
      e.database = QStringLiteral("COD");
      e.name = QStringLiteral("COD Entry %1").arg(e.id);
      out << e;
    }
  }
  return out;
}

// Gives the distinct symbols in order of first appearance: "Fe2O3" yields Fe and O. Unlike
// ReadChemicalFormula it checks no element table and passes over brackets and other characters
// without an error.
QStringList ParseChemicalFormula(const QString& formula) {
  static const QRegularExpression symbol(QStringLiteral("([A-Z][a-z]?)\\d*"));
  QStringList out;
  auto it = symbol.globalMatch(formula.trimmed());
  while (it.hasNext()) {
    const QString s = it.next().captured(1);
    if (!out.contains(s)) out << s;
  }
  return out;
}

namespace {
// What an OPTIMADE host's entries are labelled and where their structures are fetched
// from: the address is prefix + the encoded id + suffix.
struct OptimadeHost {
  // Worked out once per answer by HostOf, so that a row costs only joining the three parts and not
  // another round of domain tests.
  QString database, urlPrefix, urlSuffix;
  QString CifUrl(const QString& id) const { return urlPrefix + Enc(id) + urlSuffix; }
};

OptimadeHost HostOf(const QString& source) {
  const TDatabaseConfig& c = DatabaseConfig();
  // An unset domain must not match, and contains() with an empty text would be true for any
  // source.
  auto has = [&](const QString& domain) { return !domain.isEmpty() && source.contains(domain); };
  OptimadeHost h;
  if (has(c.mpDomain)) h.database = QStringLiteral("Materials Project (OPTIMADE)");
  else if (has(c.codDomain)) h.database = QStringLiteral("OPTIMADE (COD)");
  else if (has(c.materialsCloudDomain)) h.database = QStringLiteral("OPTIMADE (Materials Cloud)");
  else if (has(c.aflowDomain)) h.database = QStringLiteral("OPTIMADE (AFLOW)");
  else if (has(c.nomadDomain)) h.database = QStringLiteral("OPTIMADE (NOMAD)");
  else h.database = QStringLiteral("OPTIMADE (%1)").arg(source);
  if (has(c.codDomain)) {
    h.urlPrefix = c.codBase + "/cod/optimade/v1/structures/";
  } else if (has(c.mpDomain)) {
    h.urlPrefix = c.mpRestBase + "/materials/summary/?material_ids=";
    h.urlSuffix = QStringLiteral("&_fields=structure");
  } else if (has(c.materialsCloudDomain)) {
    h.urlPrefix = c.materialsCloudOptimadeBase + "/v1/structures/";
  } else if (has(c.aflowDomain)) {
    h.urlPrefix = c.aflowBase + "/API/aflux/?optimade&structures=";
  } else if (has(c.nomadDomain)) {
    h.urlPrefix = c.nomadBase + "/prod/rae/optimade/v1/structures/";
  } else {
    // A host that is not configured is addressed by its own name under the usual OPTIMADE path,
    // just as its label shows the source text.
    h.urlPrefix = QStringLiteral("https://") + source + QStringLiteral("/optimade/v1/structures/");
  }
  return h;
}

// An entry without "attributes" still gets its id, label and address. The caller decides about an
// empty id; both answer readers drop such rows.
DatabaseEntry OptimadeEntry(const QJsonObject& structure, const OptimadeHost& host) {
  DatabaseEntry e;
  e.id = Text(structure, "id");
  if (structure.value(QLatin1String("attributes")).isObject()) {
    const QJsonObject a = structure.value(QLatin1String("attributes")).toObject();
    // The presence of the key decides, not its content: a reduced formula that is null gives an
    // empty formula and does not fall back to the Hill one. QuickAnswer::Data keeps the same rule
    // through its "seen" flags.
    e.formula = a.contains(QLatin1String("chemical_formula_reduced")) ? Text(a, "chemical_formula_reduced")
                : a.contains(QLatin1String("chemical_formula_hill")) ? Text(a, "chemical_formula_hill")
                                                                     : QString();
    e.spaceGroup = Text(a, "space_group_symbol_H-M");
    e.crystalSystem = Text(a, "space_group_crystal_system");
  }
  e.database = host.database;
  e.cifUrl = host.CifUrl(e.id);
  return e;
}

// OPTIMADE allows a link to be a plain string or an object with "href". Anything else, such as
// null on the last page, gives empty text.
QString LinkText(const QJsonValue& v) {
  if (v.isObject()) return v.toObject().value(QLatin1String("href")).toString();
  return v.toString();
}

// ---- the quick reader of OPTIMADE search answers ----
//
// A search answer runs to megabytes, of which a row keeps a few short texts. This
// reader walks the bytes once, checking the JSON grammar as it goes, and keeps only
// those texts. It takes a plain subset of JSON: ASCII text without \u escapes or
// control characters, numbers of ordinary length, modest nesting, and each key it
// reads given once in its object. Outside that subset it gives up and the answer is
// read through QJsonDocument, so the rows are always the ones the document gives.
class QuickAnswer {
 public:
  // Holds pointers into `body` and a reference to `host`, so both must outlive the reader. The
  // position only moves forward, which makes an object good for one Read.
  QuickAnswer(const QByteArray& body, const OptimadeHost& host)
      : p_(body.constData()), end_(body.constData() + body.size()), host_(host) {}

  // False when the answer is outside the subset; otherwise *good tells whether it is
  // an object with a "data" array, and the rows and the next-page link are filled.
  bool Read(bool* good, QList<DatabaseEntry>* rows, QString* next) {
    if (end_ - p_ > kLargest) return false;
    Space();
    if (p_ == end_ || *p_ != '{') return false;
    bool dataSeen = false, linksSeen = false, dataIsArray = false;
    // Members calls back with p_ on the first byte of a value, and the callback must leave it just
    // behind that value. The same holds for Elements, and every branch below relies on it.
    const bool read = Members(0, [&](const char* key, int n, int depth) {
      if (Is(key, n, "data")) {
        // A repeated key makes the reader give up, which leaves the choice between the two values
        // to QJsonDocument.
        if (dataSeen) return false;
        dataSeen = true;
        if (*p_ != '[') return Value(depth);
        dataIsArray = true;
        return Data(depth, rows);
      }
      if (Is(key, n, "links")) {
        if (linksSeen) return false;
        linksSeen = true;
        return *p_ == '{' ? Links(depth, next) : Value(depth);
      }
      return Value(depth);
    });
    if (!read) return false;
    Space();
    // Anything but white space after the closing brace means this is not one JSON document, so the
    // decision passes to the full parser.
    if (p_ != end_) return false;
    *good = dataIsArray;
    if (!dataIsArray) rows->clear();
    return true;
  }

 private:
  // Members and Elements call each other through Value, so this bounds the recursion and with it
  // the stack a deeply nested answer can use.
  static constexpr int kDeepest = 64;
  static constexpr qsizetype kLargest = qsizetype(64) << 20;  // twice what an answer may be
  static constexpr int kLongestNumber = 40;

  static bool Is(const char* key, int n, const char* name) {
    // The key is not zero-terminated, so its length is compared before its bytes. A length of -1
    // marks a key with escapes, which matches nothing; that loses no key, as the escapes accepted
    // here stand for characters that none of the names contain.
    return n >= 0 && std::size_t(n) == std::strlen(name) && std::memcmp(key, name, std::size_t(n)) == 0;
  }

  void Space() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  // A string at p_; its text into *text when asked. The raw bytes and their length
  // into *raw / *rawLength, the length -1 when it has escapes.
  bool String(QString* text, const char** raw = nullptr, int* rawLength = nullptr) {
    // p_ must be on the opening quote, and it ends just behind the closing one.
    const char* start = ++p_;
    bool escaped = false;
    while (true) {
      if (p_ == end_) return false;
      const unsigned char c = static_cast<unsigned char>(*p_);
      if (c == '"') break;
      // Giving up on bytes from 0x80 means that what remains is ASCII, which is why the Latin-1
      // conversions below are exact.
      if (c < 0x20 || c >= 0x80) return false;
      if (c == '\\') {
        if (++p_ == end_ || !std::strchr("\"\\/bfnrt", *p_) || *p_ == 0) return false;
        escaped = true;
      }
      ++p_;
    }
    const char* stop = p_++;
    if (raw) {
      *raw = start;
      *rawLength = escaped || stop - start > (1 << 20) ? -1 : int(stop - start);
    }
    if (!text) return true;
    // Most texts have no escapes and are converted in one piece; only the others take the second
    // pass below.
    if (!escaped) {
      *text = QString::fromLatin1(start, stop - start);
      return true;
    }
    QString t;
    t.reserve(stop - start);
    // The first pass has checked that each backslash has a valid character after it, so the step
    // past it stays inside the string. The bytes a\/b become a/b.
    for (const char* q = start; q != stop; ++q) {
      if (*q != '\\') {
        t += QLatin1Char(*q);
        continue;
      }
      switch (*++q) {
        case 'b': t += QLatin1Char('\b'); break;
        case 'f': t += QLatin1Char('\f'); break;
        case 'n': t += QLatin1Char('\n'); break;
        case 'r': t += QLatin1Char('\r'); break;
        case 't': t += QLatin1Char('\t'); break;
        default: t += QLatin1Char(*q); break;  // " \ /
      }
    }
    *text = t;
    return true;
  }

  bool Number() {
    const char* start = p_;
    auto digits = [&] {
      const char* first = p_;
      while (p_ != end_ && *p_ >= '0' && *p_ <= '9') ++p_;
      return p_ - first;
    };
    if (*p_ == '-') ++p_;
    if (p_ == end_) return false;
    // After a leading 0 no more digits are read. For "012" the position stays on the 1, and the
    // caller refuses it because neither a comma nor a closing bracket follows.
    if (*p_ == '0') ++p_;
    else if (digits() == 0) return false;
    if (p_ != end_ && *p_ == '.') {
      ++p_;
      if (digits() == 0) return false;
    }
    // Measured before the exponent, which has its own limit of two digits: 1.5e99 passes, 1.5e100
    // is left to the document reader.
    if (p_ - start > kLongestNumber) return false;
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      const auto n = digits();
      if (n == 0 || n > 2) return false;
    }
    return true;
  }

  bool Word(const char* word) {
    const std::size_t n = std::strlen(word);
    // The remaining length is tested first so that memcmp does not read past the end. What follows
    // the word is checked by the caller, so "truex" fails there.
    if (std::size_t(end_ - p_) < n || std::memcmp(p_, word, n) != 0) return false;
    p_ += n;
    return true;
  }

  // Any value at p_, checked and passed over.
  bool Value(int depth) {
    if (p_ == end_) return false;
    switch (*p_) {
      // These callbacks ignore the keys and pass over each value in turn, so a part of the answer
      // that is not wanted still has its grammar checked.
      case '{': return Members(depth + 1, [this](const char*, int, int d) { return Value(d); });
      case '[': return Elements(depth + 1, [this](int d) { return Value(d); });
      case '"': return String(nullptr);
      case 't': return Word("true");
      case 'f': return Word("false");
      case 'n': return Word("null");
      // No other character can begin a JSON value; this is also where a closing bracket after a
      // comma, as in [1,], is refused.
      default: return (*p_ == '-' || (*p_ >= '0' && *p_ <= '9')) && Number();
    }
  }

  // The object at p_: member(key, key length or -1, depth) is called at each value.
  template <class Member>
  bool Members(int depth, Member member) {
    if (depth > kDeepest) return false;
    ++p_;
    Space();
    // The empty object is dealt with before the loop, because after a comma the loop insists on
    // another key and so refuses {"a":1,}.
    if (p_ != end_ && *p_ == '}') {
      ++p_;
      return true;
    }
    while (true) {
      if (p_ == end_ || *p_ != '"') return false;
      const char* key = nullptr;
      int n = -1;
      if (!String(nullptr, &key, &n)) return false;
      Space();
      if (p_ == end_ || *p_ != ':') return false;
      ++p_;
      Space();
      // The end is tested before the callback, so callbacks may look at *p_ without a test of
      // their own.
      if (p_ == end_ || !member(key, n, depth)) return false;
      Space();
      if (p_ == end_) return false;
      if (*p_ == '}') {
        ++p_;
        return true;
      }
      if (*p_ != ',') return false;
      ++p_;
      Space();
    }
  }

  template <class Element>
  bool Elements(int depth, Element element) {
    // Same frame as Members without the keys: the empty array first, then values separated by
    // commas, with p_ left behind the closing bracket.
    if (depth > kDeepest) return false;
    ++p_;
    Space();
    if (p_ != end_ && *p_ == ']') {
      ++p_;
      return true;
    }
    while (true) {
      if (p_ == end_ || !element(depth)) return false;
      Space();
      if (p_ == end_) return false;
      if (*p_ == ']') {
        ++p_;
        return true;
      }
      if (*p_ != ',') return false;
      ++p_;
      Space();
    }
  }

  // A string value into *text; any other value leaves it empty.
  bool TextValue(int depth, QString* text) { return *p_ == '"' ? String(text) : Value(depth); }

  // "links": its "next", a string or an object with an "href" string.
  bool Links(int depth, QString* next) {
    bool nextSeen = false;
    return Members(depth + 1, [&](const char* key, int n, int d) {
      // Other links are checked and passed over. If "next" is missing or null, *next keeps the
      // empty text it came with, which is what LinkText gives too.
      if (!Is(key, n, "next")) return Value(d);
      if (nextSeen) return false;
      nextSeen = true;
      if (*p_ != '{') return TextValue(d, next);
      bool hrefSeen = false;
      return Members(d + 1, [&](const char* k, int m, int dd) {
        if (!Is(k, m, "href")) return Value(dd);
        if (hrefSeen) return false;
        hrefSeen = true;
        return TextValue(dd, next);
      });
    });
  }

  bool Data(int depth, QList<DatabaseEntry>* rows) {
    return Elements(depth + 1, [&](int d) {
      // An element that is not an object is checked and gives no row; the document reader reaches
      // the same result through its empty id.
      if (*p_ != '{') return Value(d);
      DatabaseEntry e;
      QString reduced, hill;
      bool idSeen = false, attributesSeen = false, reducedSeen = false, hillSeen = false, groupSeen = false,
           systemSeen = false;
      const bool read = Members(d + 1, [&](const char* key, int n, int dd) {
        if (Is(key, n, "id")) {
          if (idSeen) return false;
          idSeen = true;
          return TextValue(dd, &e.id);
        }
        if (!Is(key, n, "attributes")) return Value(dd);
        if (attributesSeen) return false;
        attributesSeen = true;
        if (*p_ != '{') return Value(dd);
        return Members(dd + 1, [&](const char* k, int m, int ddd) {
          // Ties each wanted key to its flag and its target text. A new field needs a line here
          // and the same reading in OptimadeEntry, or the two readers would give different rows.
          struct Field {
            const char* name;
            bool* seen;
            QString* text;
          } fields[] = {{"chemical_formula_reduced", &reducedSeen, &reduced},
                        {"chemical_formula_hill", &hillSeen, &hill},
                        {"space_group_symbol_H-M", &groupSeen, &e.spaceGroup},
                        {"space_group_crystal_system", &systemSeen, &e.crystalSystem}};
          for (const Field& f : fields) {
            if (!Is(k, m, f.name)) continue;
            if (*f.seen) return false;
            *f.seen = true;
            return TextValue(ddd, f.text);
          }
          return Value(ddd);
        });
      });
      if (!read) return false;
      // The row is dropped but the walk goes on: returning false here would mean that the answer
      // is outside the subset.
      if (e.id.isEmpty()) return true;
      // Chosen only after the whole object is read, since keys may come in any order and the Hill
      // formula may stand before the reduced one.
      e.formula = reducedSeen ? reduced : hillSeen ? hill : QString();
      e.database = host_.database;
      e.cifUrl = host_.CifUrl(e.id);
      rows->append(std::move(e));
      return true;
    });
  }

  const char* p_;
  const char* end_;
  const OptimadeHost& host_;
};
}  // namespace

// Looks the host up on each call, which suits a single entry; the readers of whole answers do it
// once for all their rows.
DatabaseEntry ParseOptimadeEntry(const QJsonObject& structure, const QString& source) {
  return OptimadeEntry(structure, HostOf(source));
}

QList<DatabaseEntry> ParseOptimadeAnswerThroughDocument(const QByteArray& body, const QString& source, bool* ok,
                                                        QString* next) {
  if (next) next->clear();
  QList<DatabaseEntry> out;
  QJsonParseError err;
  const QJsonDocument doc = QJsonDocument::fromJson(body, &err);
  // An empty "data" array is a good answer with no rows, while an error object without "data" is
  // not good. The quick reader must draw the same line.
  const bool good = err.error == QJsonParseError::NoError && doc.isObject() &&
                    doc.object().value(QLatin1String("data")).isArray();
  if (ok) *ok = good;
  if (!good) return out;
  if (next) *next = LinkText(doc.object().value(QLatin1String("links")).toObject().value(QLatin1String("next")));
  const QJsonArray data = doc.object().value(QLatin1String("data")).toArray();
  out.reserve(data.size());
  const OptimadeHost host = HostOf(source);
  for (const QJsonValue& v : data) {
    DatabaseEntry e = OptimadeEntry(v.toObject(), host);
    if (!e.id.isEmpty()) out << e;
  }
  return out;
}

QList<DatabaseEntry> ParseOptimadeAnswer(const QByteArray& body, const QString& source, bool* ok, QString* next) {
  const OptimadeHost host = HostOf(source);
  QList<DatabaseEntry> rows;
  QString link;
  bool good = false;
  // A true return means that the quick reader settled the matter, even when `good` is false
  // because "data" is no array; the body is then not parsed a second time.
  if (QuickAnswer(body, host).Read(&good, &rows, &link)) {
    if (ok) *ok = good;
    if (next) *next = good ? link : QString();
    return rows;
  }
  // Rows gathered before the quick reader gave up are discarded with the local list, and the
  // document reader starts again from the first byte.
  return ParseOptimadeAnswerThroughDocument(body, source, ok, next);
}

// `offset` counts entries, not pages: with 20 to a page, the third page begins at 40. An empty
// base address gives an empty text.
QString ConstructPaginationUrl(const TOptimadePaging& paging, int offset) {
  if (paging.baseUrl.isEmpty()) return QString();
  QUrl url(paging.baseUrl);
  QUrlQuery q;
  if (!paging.filter.isEmpty()) q.addQueryItem(QStringLiteral("filter"), paging.filter);
  q.addQueryItem(QStringLiteral("page_offset"), QString::number(offset));
  q.addQueryItem(QStringLiteral("page_limit"), QString::number(paging.pageSize));
  const QString& cod = DatabaseConfig().codDomain;
  q.addQueryItem(QStringLiteral("response_fields"),
                 !cod.isEmpty() && paging.baseUrl.contains(cod)
                     ? QStringLiteral("id,chemical_formula_reduced,chemical_formula_descriptive,elements,"
                                      "last_modified,immutable_id")
                     : QStringLiteral("id,chemical_formula_reduced,chemical_formula_descriptive,elements,"
                                      "space_group_symbol,last_modified,immutable_id,structure_features"));
  // Replaces any query the base address already had, so parameters that must survive have to be
  // added above.
  url.setQuery(q);
  return url.toString();
}

// The reverse of the offset reckoning: page_offset=40 with 20 to a page gives 40 / 20 + 1 = 3. A
// missing or unreadable offset counts as 0 and gives page 1, as does a page size that is not
// positive.
int PageFromUrl(const QString& url, int pageSize) {
  if (pageSize <= 0) return 1;
  bool ok = false;
  const int offset = QUrlQuery(QUrl(url, QUrl::TolerantMode)).queryItemValue(QStringLiteral("page_offset")).toInt(&ok);
  return (ok ? offset : 0) / pageSize + 1;
}

// Reads one page into `entries` and updates the links and the page count in `paging`. The caller
// must have set baseUrl, filter, pageSize and currentPage (from 1) beforehand, as the links made
// here depend on them. On false the entries are empty and `paging` is unchanged.
bool ParseOptimadeResults(const QJsonDocument& document, TOptimadePaging& paging, QList<DatabaseEntry>& entries) {
  entries.clear();
  if (!document.isObject()) return false;
  const QJsonObject root = document.object();
  if (!root.value(QLatin1String("data")).isArray()) return false;
  const QJsonObject meta = root.value(QLatin1String("meta")).toObject();
  QString provider;
  if (meta.contains(QLatin1String("provider")))
    provider = meta.value(QLatin1String("provider")).toObject().value(QLatin1String("name")).toString();
  for (const QJsonValue& v : root.value(QLatin1String("data")).toArray()) {
    if (!v.isObject()) continue;
    const QJsonObject o = v.toObject();
    const QJsonObject a = o.value(QLatin1String("attributes")).toObject();
    DatabaseEntry e;
    e.id = Text(o, "id");
    e.formula = TextOr(a, "chemical_formula_reduced", "chemical_formula_descriptive");
    e.name = Text(a, "chemical_formula_descriptive");
    if (e.name.isEmpty()) e.name = e.formula;
    e.spaceGroup = Text(a, "space_group_symbol");
    QStringList elements;
    for (const QJsonValue& el : a.value(QLatin1String("elements")).toArray()) elements << el.toString();
    // For these rows the crystal system field carries the element list, such as "Fe, O", and
    // further down the journal field carries the date of last change.
    e.crystalSystem = elements.join(QLatin1String(", "));
    e.database = QStringLiteral("OPTIMADE");
    // The source is judged by the id or by the provider's name in "meta", and the first match
    // wins, so the order of these branches matters for an id that would fit several.
    if (e.id.startsWith(QLatin1String("mp-")) || provider.contains(QLatin1String("Materials Project"))) {
      e.database = QStringLiteral("Materials Project (OPTIMADE)");
      e.cifUrl = MpStructureUrl(e.id);
    } else if (e.id.startsWith(QLatin1String("cod-")) || e.id.contains(QLatin1String("cod")) ||
               provider.contains(QLatin1String("COD")) ||
               provider.contains(QLatin1String("Crystallography Open Database"))) {
      e.database = QStringLiteral("COD (OPTIMADE)");
      QString number = e.id;
      // COD names its files by number alone, so "cod-1000041" has to become "1000041" before the
      // address is built.
      if (number.startsWith(QLatin1String("cod-"))) number = number.mid(4);
      e.cifUrl = CodCifUrl(number);
    } else if (e.id.contains(QLatin1String("materialscloud")) || e.id.contains(QLatin1String("mc")) ||
               provider.contains(QLatin1String("Materials Cloud"))) {
      e.database = QStringLiteral("Materials Cloud (OPTIMADE)");
      e.cifUrl = McDownloadUrl(e.id);
    } else {
      // For an unrecognised source only the entry's own download link can serve; without one the
      // address stays empty.
      const QJsonObject links = o.value(QLatin1String("links")).toObject();
      if (links.contains(QLatin1String("download")))
        e.cifUrl = links.value(QLatin1String("download")).toObject().value(QLatin1String("href")).toString();
    }
    const QJsonValue refs = a.value(QLatin1String("references"));
    if (refs.isArray() && !refs.toArray().isEmpty()) e.authors = QStringLiteral("See references");
    e.journal = Text(a, "last_modified");
    entries << e;
  }
  paging.nextPageUrl.clear();
  paging.previousPageUrl.clear();
  if (root.value(QLatin1String("links")).isObject()) {
    const QJsonObject links = root.value(QLatin1String("links")).toObject();
    if (links.contains(QLatin1String("next"))) paging.nextPageUrl = LinkText(links.value(QLatin1String("next")));
    // Makes a next link when the server gave none. On page 2 with 20 to a page 40 entries have
    // been passed, so with 45 available the link gets offset 40, and with 40 available none is
    // made. The product is formed in 64 bits for the comparison.
    if (paging.nextPageUrl.isEmpty() && root.contains(QLatin1String("meta"))) {
      const int available = meta.value(QLatin1String("data_available")).toInt();
      if (qint64(paging.pageSize) * paging.currentPage < available)
        paging.nextPageUrl = ConstructPaginationUrl(paging, paging.pageSize * paging.currentPage);
    }
    QString prev;
    if (links.contains(QLatin1String("prev"))) prev = LinkText(links.value(QLatin1String("prev")));
    else if (links.contains(QLatin1String("previous"))) prev = LinkText(links.value(QLatin1String("previous")));
    // The server's link goes first. Otherwise page 3 with 20 to a page leads back to offset (3 -
    // 2) * 20 = 20, the start of page 2; page 1 has no previous page.
    if (!prev.isEmpty()) paging.previousPageUrl = prev;
    else if (paging.currentPage >= 2)
      paging.previousPageUrl = ConstructPaginationUrl(paging, (paging.currentPage - 2) * paging.pageSize);
  }
  if (meta.contains(QLatin1String("data_available")) && paging.pageSize > 0) {
    const qint64 available = meta.value(QLatin1String("data_available")).toInt();
    const qint64 returned = meta.value(QLatin1String("data_returned")).toInt();
    // The number of entries matching the filter is used when it is given and smaller than the
    // whole stock; otherwise the stock itself has to do.
    const qint64 n = (returned > 0 && returned < available) ? returned : available;
    // A page that is not full is taken as the last one, whatever the counts say. Otherwise the
    // division rounds up: 45 entries at 20 to a page give (45 + 19) / 20 = 3.
    paging.totalPages = entries.size() < paging.pageSize
                            ? paging.currentPage
                            : int(qMax<qint64>(1, (n + paging.pageSize - 1) / paging.pageSize));
  }
  return true;
}

// Of several entries with the same formula and space group the first stays, so the order in which
// the caller joins the databases decides which one is shown. The order of the survivors is kept.
QList<DatabaseEntry> MergeResults(const QList<DatabaseEntry>& entries) {
  QList<DatabaseEntry> out;
  out.reserve(entries.size());
  QSet<QPair<QString, QString>> seen;
  seen.reserve(entries.size());
  for (const DatabaseEntry& e : entries) {
    // Without a space group two hits of one formula may be polymorphs: both stay.
    if (!e.spaceGroup.isEmpty()) {
      const QPair<QString, QString> key(e.formula, e.spaceGroup);
      if (seen.contains(key)) continue;
      seen.insert(key);
    }
    out << e;
  }
  return out;
}

// Looks only at the first character after white space within the given head, so a true result does
// not mean that the JSON is valid.
bool AnswerIsJson(const QByteArray& answer, int headBytes) {
  const QByteArray head = answer.left(headBytes).trimmed();
  return head.startsWith('{') || head.startsWith('[');
}

bool AnswerIsHtml(const QByteArray& answer) {
  // Lower case lets "<!DOCTYPE" and "<HTML" match as well, and the cut keeps a large answer from
  // being copied whole.
  const QByteArray head = answer.left(512).trimmed().toLower();
  return head.startsWith("<!doctype") || head.startsWith("<html") || head.startsWith("<?xml") ||
         head.startsWith("<head") || head.startsWith("<body");
}

// An empty result means that the answer is accepted. The tests go from the plainest case to the
// general one, so a web page is named as such and not just reported as lacking a data block.
QString CifRefusal(const QByteArray& answer) {
  if (answer.trimmed().isEmpty()) return QStringLiteral("The database sent an empty answer.");
  if (AnswerIsHtml(answer)) return QStringLiteral("The database sent a web page instead of CIF text.");
  static const QRegularExpression block(QStringLiteral("(^|\\n)\\s*data_"));
  if (!block.match(QString::fromUtf8(answer)).hasMatch())
    return QStringLiteral("The answer holds no CIF data block.");
  return QString();
}

// ---- JSON to CIF ----

QByteArray ConvertJsonToCIF(const QByteArray& json, const QString& id, const QString& formula, QString* why) {
  QJsonParseError err;
  const QJsonDocument doc = QJsonDocument::fromJson(json, &err);
  if (err.error != QJsonParseError::NoError) {
    if (why) *why = QStringLiteral("not JSON");
    return QByteArray();
  }
  const QJsonValue data = doc.object().value(QLatin1String("data"));
  // The shape of "data" tells the two services apart: OPTIMADE gives a single structure as an
  // object, Materials Project a list. The id and the formula are needed only for the list form,
  // whose output takes them from the caller.
  if (data.isObject()) return ConvertOptimadeToCIF(json, why);
  if (data.isArray()) return ConvertMaterialsProjectToCIF(json, id, formula, why);
  if (why) *why = QStringLiteral("no structure data");
  return QByteArray();
}

QByteArray ConvertMaterialsProjectToCIF(const QByteArray& json, const QString& id, const QString& formula,
                                        QString* why) {
  QJsonParseError err;
  const QJsonDocument doc = QJsonDocument::fromJson(json, &err);
  const QJsonArray data = doc.object().value(QLatin1String("data")).toArray();
  // Only the first entry is used, as the address from MpStructureUrl asks for one material.
  const QJsonObject structure =
      data.isEmpty() ? QJsonObject() : data.at(0).toObject().value(QLatin1String("structure")).toObject();
  if (err.error != QJsonParseError::NoError || structure.isEmpty()) {
    if (why) *why = QStringLiteral("no structure data");
    return QByteArray();
  }
  const QJsonObject lattice = structure.value(QLatin1String("lattice")).toObject();
  const QJsonArray sites = structure.value(QLatin1String("sites")).toArray();
  if (sites.isEmpty()) {
    if (why) *why = QStringLiteral("no atom sites");
    return QByteArray();
  }
  QString t;
  t += QStringLiteral("data_%1\n\n").arg(CifBlockName(id));
  t += QStringLiteral("_chemical_formula_sum %1\n").arg(CifValue(formula));
  t += QStringLiteral("_cell_length_a    %1\n").arg(F(Num(lattice.value(QLatin1String("a"))), 8));
  t += QStringLiteral("_cell_length_b    %1\n").arg(F(Num(lattice.value(QLatin1String("b"))), 8));
  t += QStringLiteral("_cell_length_c    %1\n").arg(F(Num(lattice.value(QLatin1String("c"))), 8));
  t += QStringLiteral("_cell_angle_alpha %1\n").arg(F(Num(lattice.value(QLatin1String("alpha"))), 8));
  t += QStringLiteral("_cell_angle_beta  %1\n").arg(F(Num(lattice.value(QLatin1String("beta"))), 8));
  t += QStringLiteral("_cell_angle_gamma %1\n\n").arg(F(Num(lattice.value(QLatin1String("gamma"))), 8));
  t += QStringLiteral("_space_group_name_H-M_alt 'P 1'\n");
  t += QStringLiteral("_space_group_IT_number 1\n\n");
  // The sites are written out one by one with the identity as the only operation, so a reader does
  // not multiply them by symmetry.
  t += QStringLiteral("loop_\n_symmetry_equiv_pos_site_id\n_symmetry_equiv_pos_as_xyz\n1 'x, y, z'\n\n");
  t += QStringLiteral(
      "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
      "_atom_site_fract_z\n_atom_site_occupancy\n");
  int n = 1;
  for (const QJsonValue& sv : sites) {
    const QJsonObject site = sv.toObject();
    // A site without species yields an empty element here; CifRowValue then writes "?" and the row
    // keeps its six columns.
    const QString element =
        site.value(QLatin1String("species")).toArray().at(0).toObject().value(QLatin1String("element")).toString();
    const QJsonArray abc = site.value(QLatin1String("abc")).toArray();
    // The first five texts go in through one arg call, which fills all places in a single pass, so
    // a "%2" within a label stays text. The running number makes labels differ: Fe1, Fe2, O3.
    t += QStringLiteral("%1 %2 %3 %4 %5 1.000\n")
             .arg(CifRowValue(element + QString::number(n)), CifRowValue(element), F(Num(abc.at(0)), 8),
                  F(Num(abc.at(1)), 8), F(Num(abc.at(2)), 8));
    ++n;
  }
  return t.toUtf8();
}

namespace {
struct V3 {
  double x = 0, y = 0, z = 0;
};
V3 Cross(const V3& a, const V3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Dot(const V3& a, const V3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Len(const V3& a) { return std::sqrt(Dot(a, a)); }
double AngleDeg(const V3& a, const V3& b) {
  const double la = Len(a), lb = Len(b);
  // A vector of length 0 has no direction; the angle is given as 0 instead of dividing by zero.
  if (la <= 0 || lb <= 0) return 0.0;
  // Rounding can push the cosine of parallel vectors slightly past 1, for which acos would return
  // NaN.
  const double c = qBound(-1.0, Dot(a, b) / (la * lb), 1.0);
  return std::acos(c) * 180.0 / M_PI;
}
// On false some of `out` may already be filled, so the vectors are to be used only after a true
// result. Components that are not numbers become 0.
bool ThreeVectors(const QJsonValue& value, V3 out[3]) {
  const QJsonArray arr = value.toArray();
  if (arr.size() < 3) return false;
  for (int i = 0; i < 3; ++i) {
    const QJsonArray v = arr.at(i).toArray();
    if (v.size() < 3) return false;
    out[i] = {Num(v.at(0)), Num(v.at(1)), Num(v.at(2))};
  }
  return true;
}
}  // namespace

// Gathers the cell, the space group, the operations and the site rows from the attributes. The
// site loop is added only at the end, once there is at least one row; without any, the result is
// empty and `why` says so.
QByteArray ConvertOptimadeToCIF(const QByteArray& json, QString* why) {
  QJsonParseError err;
  const QJsonDocument doc = QJsonDocument::fromJson(json, &err);
  const QJsonObject a =
      doc.object().value(QLatin1String("data")).toObject().value(QLatin1String("attributes")).toObject();
  if (err.error != QJsonParseError::NoError || a.isEmpty()) {
    if (why) *why = QStringLiteral("no structure data");
    return QByteArray();
  }
  QString t = QStringLiteral("data_optimade_structure\n");
  if (a.contains(QLatin1String("chemical_formula_reduced")))
    t += QStringLiteral("_chemical_formula_sum %1\n").arg(CifValue(Text(a, "chemical_formula_reduced")));
  V3 lv[3];
  const bool haveVectors = ThreeVectors(a.value(QLatin1String("lattice_vectors")), lv);
  if (a.contains(QLatin1String("lattice_vectors"))) {
    if (haveVectors) {
      t += QStringLiteral("_cell_length_a %1\n").arg(F(Len(lv[0]), 6));
      t += QStringLiteral("_cell_length_b %1\n").arg(F(Len(lv[1]), 6));
      t += QStringLiteral("_cell_length_c %1\n").arg(F(Len(lv[2]), 6));
      // Alpha lies between b and c, beta between a and c, gamma between a and b. Vectors (3,0,0),
      // (0,4,0), (0,0,5) give lengths 3, 4, 5 and three angles of 90.
      t += QStringLiteral("_cell_angle_alpha %1\n").arg(F(AngleDeg(lv[1], lv[2]), 6));
      t += QStringLiteral("_cell_angle_beta %1\n").arg(F(AngleDeg(lv[0], lv[2]), 6));
      t += QStringLiteral("_cell_angle_gamma %1\n").arg(F(AngleDeg(lv[0], lv[1]), 6));
    }
  } else if (a.contains(QLatin1String("_cod_a")) && a.contains(QLatin1String("_cod_b")) &&
             a.contains(QLatin1String("_cod_c"))) {
    // Character 5 of the key is the axis letter behind "_cod_", which completes the CIF tag.
    for (const char* k : {"_cod_a", "_cod_b", "_cod_c"})
      t += QStringLiteral("_cell_length_%1 %2\n").arg(QChar(k[5]), F(Num(a.value(QLatin1String(k))), 6));
    t += QStringLiteral("_cell_angle_alpha %1\n").arg(F(Num(a.value(QLatin1String("_cod_alpha"))), 6));
    t += QStringLiteral("_cell_angle_beta %1\n").arg(F(Num(a.value(QLatin1String("_cod_beta"))), 6));
    t += QStringLiteral("_cell_angle_gamma %1\n").arg(F(Num(a.value(QLatin1String("_cod_gamma"))), 6));
  }
  if (a.contains(QLatin1String("space_group_symbol_H-M")))
    t += QStringLiteral("_space_group_name_H-M_alt %1\n").arg(CifValue(Text(a, "space_group_symbol_H-M")));
  const QJsonArray ops = a.value(QLatin1String("space_group_symmetry_operations_xyz")).toArray();
  if (!ops.isEmpty()) {
    t += QStringLiteral("loop_\n_symmetry_equiv_pos_as_xyz\n");
    for (const QJsonValue& op : ops) {
      const QString s = op.toString().trimmed();
      if (!s.isEmpty()) t += CifValue(s) + QLatin1Char('\n');
    }
  }
  const bool haveSpecies = a.contains(QLatin1String("species_at_sites"));
  // Fractional positions are preferred because they can be written as they are; Cartesian ones are
  // used only where the fractional key is absent.
  const bool fractional = haveSpecies && a.contains(QLatin1String("fractional_site_positions"));
  const bool cartesian = !fractional && haveSpecies && a.contains(QLatin1String("cartesian_site_positions"));
  QString rows;
  if (fractional || cartesian) {
    const QJsonArray positions =
        a.value(QLatin1String(fractional ? "fractional_site_positions" : "cartesian_site_positions")).toArray();
    const QJsonArray species = a.value(QLatin1String("species_at_sites")).toArray();
    // Positions and species are paired by index, so lists of different length cannot be matched;
    // no rows are made and the structure is refused below.
    if (positions.size() == species.size() && !positions.isEmpty()) {
      double det = 0;
      V3 bc, ca, ab;
      if (cartesian && haveVectors) {
        // Each cross product stands at right angles to two cell vectors, so a dot product with it
        // picks out the share along the third. The determinant is the signed cell volume and
        // serves as the common divisor.
        bc = Cross(lv[1], lv[2]);
        ca = Cross(lv[2], lv[0]);
        ab = Cross(lv[0], lv[1]);
        det = Dot(lv[0], bc);
      }
      for (int i = 0; i < positions.size(); ++i) {
        const QJsonValue sp = species.at(i);
        const QString name = sp.isArray() ? sp.toArray().at(0).toString() : sp.toString();
        const QJsonArray p = positions.at(i).toArray();
        if (p.size() < 3 || name.isEmpty()) continue;
        V3 r{Num(p.at(0)), Num(p.at(1)), Num(p.at(2))};
        // In a cube of edge 4 the point (2,0,0) gives 2 * 16 / 64 = 0.5 along a. The threshold
        // avoids dividing by a volume of practically zero when the cell vectors lie in one plane.
        if (cartesian && std::fabs(det) > 1e-10) r = {Dot(r, bc) / det, Dot(r, ca) / det, Dot(r, ab) / det};
        // The label takes the number from the position in the list, so it stays unique even when
        // sites before it were skipped.
        rows += QStringLiteral("%1 %2 %3 %4 %5 1.000\n")
                    .arg(CifRowValue(name + QString::number(i + 1)), CifRowValue(name), F(r.x, 6), F(r.y, 6),
                         F(r.z, 6));
      }
    }
  }
  // A structure without sites is refused rather than given a made-up atom.
  if (rows.isEmpty()) {
    if (why) *why = QStringLiteral("no atom sites");
    return QByteArray();
  }
  t += QStringLiteral(
      "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
      "_atom_site_fract_z\n_atom_site_occupancy\n");
  t += rows;
  // Without operations from the server the identity is written, so the listed sites stand for
  // themselves. The name P 1 is added only when no symbol was written above, which avoids giving
  // the same tag twice.
  if (!a.contains(QLatin1String("space_group_symmetry_operations_xyz"))) {
    t += QStringLiteral("loop_\n_symmetry_equiv_pos_as_xyz\n'x,y,z'\n");
    if (!a.contains(QLatin1String("space_group_symbol_H-M"))) t += QStringLiteral("_space_group_name_H-M_alt 'P 1'\n");
  }
  return t.toUtf8();
}

// "Fe2 O3/x" becomes "Fe2_O3_x". Forbidden characters are replaced one by one, while a run of
// blanks shrinks to a single "_".
QString SafeFileNamePart(const QString& text) {
  QString s = text;
  static const QRegularExpression bad(QStringLiteral("[<>:\"/\\\\|?*\\x00-\\x1f]"));
  s.replace(bad, QStringLiteral("_"));
  static const QRegularExpression space(QStringLiteral("\\s+"));
  s.replace(space, QStringLiteral("_"));
  // No hidden or parent-folder names.
  while (s.startsWith(QLatin1Char('.'))) s[0] = QLatin1Char('_');
  return s.left(120);
}

// Takes the name, then the formula, then "structure": NaCl with id mp-22862 gives
// "NaCl_mp-22862.cif". With both parts cut to 120 characters the whole stays within 245.
QString DefaultCifFileName(const DatabaseEntry& entry) {
  QString base = !entry.name.isEmpty() ? entry.name : !entry.formula.isEmpty() ? entry.formula : QStringLiteral("structure");
  return QStringLiteral("%1_%2.cif").arg(SafeFileNamePart(base), SafeFileNamePart(entry.id));
}

}  // namespace DatabaseAnswers
