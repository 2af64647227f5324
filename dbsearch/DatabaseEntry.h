#pragma once
// DatabaseEntry: one hit of a structure-database search, as the answer readers
// fill it and the results table lists it.

#include <QList>
#include <QString>

struct DatabaseEntry {
  QString id;
  QString formula;
  QString name;
  QString spaceGroup;
  QString crystalSystem;
  QString authors;
  QString journal;
  QString doi;
  QString cifUrl;    // where the structure data is fetched from (CIF or JSON)
  QString database;  // label of the database or provider that gave it

  bool operator==(const DatabaseEntry& o) const {
    return id == o.id && formula == o.formula && name == o.name && spaceGroup == o.spaceGroup &&
           crystalSystem == o.crystalSystem && authors == o.authors && journal == o.journal && doi == o.doi &&
           cifUrl == o.cifUrl && database == o.database;
  }
};

// Entries of these databases carry the Materials Project credentials.
inline bool IsMaterialsProjectEntry(const DatabaseEntry& e) {
  return e.database == QLatin1String("Materials Project") ||
         e.database == QLatin1String("Materials Project (OPTIMADE)");
}
