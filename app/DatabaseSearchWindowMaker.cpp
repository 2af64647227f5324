/*
 * Holds one function pointer, null until set; a later call replaces it.
 */
#include "app/DatabaseSearchWindowMaker.h"

namespace {
TDatabaseSearchWindowMaker gMaker = nullptr;
}

void SetDatabaseSearchWindowMaker(TDatabaseSearchWindowMaker maker) { gMaker = maker; }
TDatabaseSearchWindowMaker GetDatabaseSearchWindowMaker() { return gMaker; }
