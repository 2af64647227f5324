#pragma once
// The crystal of a PDB file, for every road that opens one.

#include <QString>

class TCrystal;

// Null when the reader found no structure; the user has then been told why.
TCrystal* ReadPdbCrystal(const QString& path);
