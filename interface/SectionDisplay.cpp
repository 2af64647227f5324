/*
 * Hands a section model to whichever displayer was installed last, answering false when there is
 * none.
 */
#include "interface/SectionDisplay.h"

namespace {
TSectionDisplayer gDisplayer = nullptr;
}

void SetSectionDisplayer(TSectionDisplayer displayer) { gDisplayer = displayer; }
bool HasSectionDisplayer() { return gDisplayer != nullptr; }
bool DisplaySection(TSectionModel* model) { return model && gDisplayer && gDisplayer(model); }
