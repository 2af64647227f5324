// TCrystal: the "Annotations" section of a structure file read back - one
// connector between two atom records per "TLineConnect:" line.

#include <QByteArray>
#include <QString>
#include <cmath>
#include <cstdio>

#include "core/UserMessages.h"

#include "crystal/TCrystal.h"
#include "crystal/TLineConnect.h"

namespace {
constexpr int kLineLimit = 255;  // characters of a line read at once
// Largest line width and relative tube radius a file may give.
constexpr float kMostWidth = 100.0f, kMostRadius = 100.0f;
bool IsBreak(char ch) { return ch == '\n' || ch == '\r'; }
}  // namespace

void TCrystal::addAnnotations(QString text) {
  const QByteArray bytes = text.toLatin1();
  int pos = bytes.indexOf("Annotations");
  if (pos < 0) return;
  while (pos < bytes.size() && !IsBreak(bytes[pos])) ++pos;  // the rest of the heading line
  const int records = ViewAtomCount();
  // Line numbers of the file for messages: breaks counted up to each line (CR LF once).
  int lineNumber = 1, counted = 0;
  auto lineAt = [&](int at) {
    for (; counted < at; ++counted)
      if (bytes[counted] == '\n' || (bytes[counted] == '\r' && (counted + 1 >= bytes.size() || bytes[counted + 1] != '\n')))
        ++lineNumber;
    return lineNumber;
  };
  while (pos < bytes.size()) {
    while (pos < bytes.size() && (IsBreak(bytes[pos]) || bytes[pos] == ' ')) ++pos;
    const int lineStart = pos;
    int end = pos;
    while (end < bytes.size() && !IsBreak(bytes[end]) && end - pos < kLineLimit) ++end;
    const QByteArray line = bytes.mid(pos, end - pos);
    pos = end;
    const int blank = line.indexOf(' ') >= 0 && (line.indexOf('\t') < 0 || line.indexOf(' ') < line.indexOf('\t'))
                          ? line.indexOf(' ')
                          : line.indexOf('\t');
    const QByteArray word = blank < 0 ? line : line.left(blank);
    if (word != "TLineConnect:") continue;
    const QByteArray fields = blank < 0 ? QByteArray() : line.mid(blank);

    AtomConnectorStyle style = connectorStyle;
    int first = -1, second = -1, type = style.type, transparent = style.transparent, mesh = style.polygonMesh;
    float p[3] = {0, 0, 0}, q[3] = {0, 0, 0}, width = style.lineWidth, radius = style.tubeRelativeRadius;
    const int n = std::sscanf(fields.constData(), "%d %d %f,%f,%f %f,%f,%f %d %d %d %f %f", &first, &second, &p[0],
                              &p[1], &p[2], &q[0], &q[1], &q[2], &type, &transparent, &mesh, &width, &radius);
    if (n < 2) continue;
    // Indices come from a file: both must name records of this crystal.
    if (first < 0 || second < 0 || first >= records || second >= records) continue;
    TLineConnect* connector;
    if (n >= 8) {
      // Values no connector can have are refused with their line, not drawn.
      bool finite = true;
      for (float v : {p[0], p[1], p[2], q[0], q[1], q[2]}) finite = finite && std::isfinite(v);
      const char* wrong = !finite                                          ? "an end point that is not a finite number"
                          : n >= 9 && (type < 0 || type > 1)               ? "a connector type other than 0 (line) or 1 (tube)"
                          : n >= 12 && !(width > 0 && width <= kMostWidth) ? "a line width outside 0 to 100"
                          : n >= 13 && !(radius > 0 && radius <= kMostRadius) ? "a tube radius outside 0 to 100"
                                                                               : nullptr;
      if (wrong) {
        PutMessage(QStringLiteral("Line %1: the connector annotation has %2; it was left out.")
                       .arg(lineAt(lineStart))
                       .arg(QLatin1String(wrong)));
        continue;
      }
    }
    if (n < 8) {
      connector = new TLineConnect(first, second, this);
    } else {
      style.type = type;
      style.transparent = transparent != 0;
      style.polygonMesh = mesh != 0;
      style.lineWidth = width;
      style.tubeRelativeRadius = radius;
      FPoint3D start(p[0], p[1], p[2]), stop(q[0], q[1], q[2]);
      connector = new TLineConnect(first, second, start, stop, style, this);
    }
    AddObject(connector);
  }
}
