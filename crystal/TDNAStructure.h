#pragma once
// Display groups of the ring and DNA perception and the holder of their lists.
// The crystal objects hold these lists by value, so they live with the crystal
// model; the perception (above) fills the groups with their atoms and geometry.

#include <QList>

#include "core/TObject.h"

struct TRingGroup {};
struct TDnaBaseGroup {};
struct TDnaFuranoseGroup {};
struct TDnaBasePairGroup {};
struct TDnaBackboneGroup {};

// A drawable object holding the five group lists of one crystal object.
class TDNAStructure : public TObject {
 public:
  QList<TDnaBasePairGroup> basePairGroups;
  QList<TDnaBaseGroup> baseGroups;
  QList<TDnaFuranoseGroup> furanoseGroups;
  QList<TRingGroup> ringGroups;
  QList<TDnaBackboneGroup> backboneGroups;

  TDNAStructure() = default;
  TDNAStructure(const TDNAStructure&) = delete;
  TDNAStructure& operator=(const TDNAStructure&) = delete;
  ~TDNAStructure() override = default;
};
