// The readers of the structure-database answers: the COD result page, the
// Materials Project summary, OPTIMADE search and page answers, the JSON to CIF
// conversion and the CIF text that the search turns into a crystal record.
// The first byte picks the reader; the rest is the answer.
#include <QJsonArray>
#include <cstdlib>
#include <QJsonObject>

#include "dbsearch/DatabaseAnswers.h"
#include "formats/TCrystalStructureData.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const QByteArray answer(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
  using namespace DatabaseAnswers;
  switch (data[0] % 5) {
    case 0:
      ParseCODResults(answer);
      break;
    case 1:
      ParseMaterialsProjectResults(QJsonDocument::fromJson(answer));
      break;
    case 2: {
      // The answer read straight from its bytes is the answer its JSON document gives.
      QString next, documentNext;
      bool ok = false, documentOk = false;
      const QList<DatabaseEntry> rows = ParseOptimadeAnswer(answer, QStringLiteral("provider.example"), &ok, &next);
      if (rows != ParseOptimadeAnswerThroughDocument(answer, QStringLiteral("provider.example"), &documentOk,
                                                     &documentNext) ||
          ok != documentOk || next != documentNext)
        std::abort();
      TOptimadePaging paging;
      paging.baseUrl = QStringLiteral("https://provider.example/v1/structures");
      QList<DatabaseEntry> entries;
      ParseOptimadeResults(QJsonDocument::fromJson(answer), paging, entries);
      MergeResults(entries);
      break;
    }
    case 3: {
      // The id and formula come from the server too (its search answer): a
      // "material_id" and "formula_pretty" of the answer's first entry stand for them.
      const QJsonObject first =
          QJsonDocument::fromJson(answer).object().value(QLatin1String("data")).toArray().at(0).toObject();
      const QString id = first.value(QLatin1String("material_id")).toString(QStringLiteral("mp-1"));
      const QString formula = first.value(QLatin1String("formula_pretty")).toString(QStringLiteral("X"));
      const QByteArray cif = ConvertJsonToCIF(answer, id, formula);
      if (!cif.isEmpty()) TCrystalStructureData record(cif, QStringLiteral("fuzz"));
      break;
    }
    default:
      CifRefusal(answer);
      TCrystalStructureData record(answer, QStringLiteral("fuzz"));
      break;
  }
  return 0;
}
