#pragma once
// The crystal window lives above this library: the program installs how a
// crystal from the search opens in one.

#include <QString>

class TCrystal;
class TWindow;

// Opens a new crystal window that takes the crystal over, shows it and returns
// it (null when it could not).
using TSearchCrystalWindowOpener = TWindow* (*)(TCrystal* crystal, const QString& path);
void SetSearchCrystalWindowOpener(TSearchCrystalWindowOpener opener);
TSearchCrystalWindowOpener GetSearchCrystalWindowOpener();

// Makes "Search Structure Database..." open search windows and opens crystals
// through the given opener. Called once from the program.
void InstallDatabaseSearch(TSearchCrystalWindowOpener opener);
