#pragma once
// The element table and its lookups: the element data list loaded at start-up
// from ":/Datafiles/CovalentRadii.txt", atomic numbers from symbols and labels,
// atom typing and sorting, the space-group symbol table, and two small text
// helpers (ReadLine, STRCMP) that the other text readers share.
//
// The arrays chemsymb, gCovRad and gColors live in core/ElementTables.h (the atom
// record reads them); LoadAtomData here fills gCovRad and gColors.
//
// Every function is safe on unknown symbols: atomno gives -1 and nothing here
// indexes an element table with it.

#include <QList>
#include <QString>

#include "core/RGBColor.h"

class TAtom;

// One line of the element file. Symbols keep at most 7 characters.
struct AtomData {
  char symbol[8] = {};
  float radius = 0.0f;  // Angstrom
  float red = 0.0f;     // 0..65535
  float green = 0.0f;
  float blue = 0.0f;
};

// The element file's lines in file order, including those that name no element
// of 1 to 92 ("D", "X", "Np", "Pu", "Am"). Entries are owned by the list.
extern QList<AtomData*> gAtomDataList;

// Deletes every entry of gAtomDataList and empties it (for exit-time clean-up).
void DeleteAtomDataList();

// Sets gCovRad and gColors of elements 1..92 to the compiled-in values (done
// before main; LoadAtomData starts from them, so elements the element file
// leaves out keep them). The colours run once and a half round the hue circle.
void SetCompiledInElementTables();
RGBColorF CompiledInColor(int Z);

// Path of the element file in the resource bundle.
extern const char* const kCovalentRadiiResource;  // ":/Datafiles/CovalentRadii.txt"

// Fills gAtomDataList, gCovRad and gColors from the element file. On an
// unreadable file shows "Unable to open file" and leaves the tables alone.
// Loading again replaces the list (it does not append a second copy).
void LoadAtomData();

// Reads the next non-empty line of the NUL-terminated text at *cursor into
// buffer (at most size - 1 characters, leading blanks dropped) and advances
// *cursor just past the line end. False when the text is exhausted.
// A longer line is cut; the one character after the cut is consumed.
bool ReadLine(char* buffer, long size, char** cursor);
bool ReadLine(char* buffer, long size, const char** cursor);

// Compares two texts ignoring ASCII case (each looked at up to 255 characters);
// negative, zero or positive like strcmp. A null text counts as empty.
int STRCMP(const char* a, const char* b);

// The atomic number (1..92) of an element symbol or site label: the first two
// characters, else the first one, compared ignoring case with H..U. -1 for an
// empty or null text or when nothing matches ("Cu1" -> 29, "CA" -> 20, "X1" -> -1).
int atomno(const char* symbol);

// True when the text has one or two characters and names one of the elements
// 1..92 ignoring case.
bool IsChemicalSymbol(const QString& text);

// The entry of chemsymb for atomic number Z (1..98), or nullptr outside that range.
const char* ChemicalSymbolOf(int Z);

// Sets the atom's radius and colour from the gAtomDataList entry whose symbol
// equals the atom's element symbol ignoring case; unchanged when none does.
void SetCovalentRadiusAndColor(TAtom* atom);

// Covalent radius of the first gAtomDataList entry with this symbol (ignoring
// case), or 1.0. The int form takes the symbol of element Z; Z outside 1..98 gives 1.0.
float atomicRadius(const char* symbol);
float atomicRadius(int Z);

// Recognises an element symbol at the start of a site label (at most 32
// characters are looked at) and sets the atom's symbol and atomic number, and for
// labels longer than the symbol its name (tag) from the rest of the label, cut to 5
// characters and to the name field. Labels of 1 or 2 characters also try the first
// letter alone; longer labels try only the first two characters ("O12" is not
// recognised, "Cu12" is copper with tag "12"). False leaves the atom unchanged.
bool setChemicalSymbolAndTag(TAtom* atom, const char* label);

// Keeps a site label as the atom's name, the way the writers put it back after
// the element symbol: the label without the atom's symbol at its front (ignoring
// case; "Ti1" of titanium gives "1", "Ow3" of oxygen "w3"), otherwise whole; cut
// to the name field (5 characters, Latin-1).
void SetAtomLabel(TAtom* atom, const QString& label);

// Numbers the distinct atom types (same element entry and the same Debye-Waller
// factor) 1, 2, ... in order of first appearance and stores them in atomType; an
// atom without an element keeps its type. Returns the number of types (0 for none).
int NumberAtomTypes(TAtom* atoms, long count);
// NumberAtomTypes, then sorts the array by type.
int SetAtomTypes(TAtom* atoms, long count);

// What the two values of SortDirection mean depends on the sort (see each one).
enum SortDirection : int {
  kSortDirection0 = 0,
  kSortDirection1 = 1,
};

// Shell sort by increasing atomType (not stable).
void SortAtomsByType(TAtom* atoms, long count);

// Shell sort by z: direction 0 increasing z, 1 decreasing z, other values do nothing.
void SortAtomsByZ(TAtom* atoms, long count, SortDirection direction);

// The 230 short Hermann-Mauguin symbols, blank-separated ("P 21/c"); entry N-1 is group N.
extern const char* const gSpaceGroupSymbol[230];

// The number (1..230) whose symbol equals the text ignoring case, blanks counting
// ("p 21/c" -> 14, "P21/c" -> 1); 1 when none does.
int GetSpacegroupFromHMSymbol(const char* symbol);

// Snaps a value within 1e-4 of 1/3, 2/3, 1/6 or 5/6 to that fraction.
float CheckIrratNum(float value);

// Shows a structure-file reading error with PutMessage.
void StructureFileReadError(const char* message);
