
/*
 * Stores the crystal opener, then registers a maker that creates a new, parentless search window
 * on each call.
 */
#include "app/DatabaseSearchWindowMaker.h"
#include "dbsearch/DatabaseSearchHooks.h"
#include "dbsearch/TCrystallographicDatabaseSearchWindow.h"

void InstallDatabaseSearch(TSearchCrystalWindowOpener opener) {
  SetSearchCrystalWindowOpener(opener);
  SetDatabaseSearchWindowMaker([]() -> QWidget* { return new TCrystallographicDatabaseSearchWindow(nullptr); });
}
