// The crystal's DNA and ring group overlays.

#include <QPainter>

#include "crystal/TCrystal.h"

void TCrystal::DrawRingGroups(QPainter&) {}
void TCrystal::DrawRingGroups() {}
void TCrystal::DrawBasePairs(QPainter&) {}
void TCrystal::DrawBasePairs() {}
void TCrystal::DrawBaseGroups(QPainter&) {}
void TCrystal::DrawBaseGroups() {}
void TCrystal::DrawFuranoseRings(QPainter&) {}
void TCrystal::DrawFuranoseRings() {}
void TCrystal::DrawBackBones(QPainter&) {}
void TCrystal::DrawBackBones() {}
