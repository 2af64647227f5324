#pragma once
// Pasting a crystal, cross-section or interface into an image or graph window
// opens it in a window of its own.

class TObject;

// True when `clip` is such a document; a copy of it is then shown (or freed
// when no window could take it).
bool PasteAsOwnDocument(TObject* clip);
