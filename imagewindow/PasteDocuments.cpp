/*
 * Opens a copy of a pasted crystal or section model in a window of its own, leaving the pasted
 * object as it was.
 */
#include "imagewindow/PasteDocuments.h"

#include "core/FourCC.h"
#include "core/TObject.h"
#include "crystal/TCrystal.h"
#include "crystal/TCrystalViewHooks.h"
#include "interface/SectionDisplay.h"
#include "interface/TSectionModel.h"

bool PasteAsOwnDocument(TObject* clip) {
  if (!clip) return false;
  switch (clip->GetObjectType()) {
    case FourCC("crys"): {
      auto* copy = new TCrystal(static_cast<TCrystal*>(clip));
      if (!DisplayCrystal(copy)) delete copy;
      return true;
    }
    case FourCC("xsec"):
    case FourCC("infc"): {
      TObject* copy = clip->Copy();
      auto* model = dynamic_cast<TSectionModel*>(copy);
      // A copy that is no TSectionModel is freed, yet the paste still counts as handled.
      if (!model || !DisplaySection(model)) delete copy;
      return true;
    }
    default: return false;
  }
}
