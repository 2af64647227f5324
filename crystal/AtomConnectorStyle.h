#pragma once
// Style given to new atom connectors (the line or tube objects that join two
// picked atoms): type 0 line, 1 tube; transparency; polygon mesh; line width;
// tube radius relative to the line width.

struct AtomConnectorStyle {
  int type = 0;
  bool transparent = false;
  bool polygonMesh = false;
  float lineWidth = 0.125f;
  float tubeRelativeRadius = 1.125f;
};
