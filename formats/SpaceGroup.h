#pragma once
// Space groups from the space-group table ":/Datafiles/spacegroups.txt".
//
// Line n of the table describes group n in its first setting (unique axis b,
// origin choice 1, rhombohedral groups on hexagonal axes) as tokens separated
// by blanks: the group number, the inversion flag (1: append -x,-y,-z times every
// operator after generation), the generator count g, g pairs of a generator id
// (decimal, 1..64, into `generators`) and a translation code (hexadecimal), and
// the setting flag: 0, or 1 followed by a setting rotation code (octal) and a
// translation code. The setting is applied only when the second setting is asked
// for: an origin shift (origin choice 2) or, for 146, 148, 155, 160, 161, 166 and
// 167, the change to rhombohedral axes x+z,-x+y+z,-y+z.
//
// Rotation code: 18 bits, two octal digits per row, row 0 first. The low digit of
// a row says which columns are present (4 x, 2 y, 1 z), the high digit which of
// those are negated. 040201 is x,y,z; 222601 is -y,x-y,z.
// Translation code: one byte per axis, x in the highest of three; the high nibble
// is the numerator (9..15 stand for 8 minus it: 9 is -1), the low nibble the
// denominator (0: no translation). 121200 is (1/2,1/2,0); 989898 is -1/8 each.
//
// The generation closes the generators by repeated multiplication into the full
// list of operators of the conventional cell (centring translations included),
// each translation in [0, 1). It uses the process-wide work matrices below, so it
// runs on the GUI thread only and is not re-entrant.
//
// Both the crystal model (TCrystal::SetSpacegroup and its constructors) and the
// structure-file readers call these functions; the usual entry is
// BuildSpaceGroupOperators.

#include <QByteArray>
#include <string>
#include <vector>

#include "core/TMatrix.h"
#include "formats/SymopText.h"

// Most generators a table line may give.
inline constexpr int kMaxGenerators = 22;
// Number of rotation codes in `generators`.
inline constexpr int kGeneratorTableSize = 64;

// Rotation codes, indexed by generator id - 1 (ids 1..64): entries 1 to 48 are
// the operations of the cubic holohedry, 49 to 64 the further hexagonal ones.
extern const int generators[kGeneratorTableSize];

// Process-wide work matrices of the generation (constructed before main).
extern TMatrix generator[kMaxGenerators];  // decoded generators of the line
extern TMatrix temporarySymmOp;
extern TMatrix temporaryGenerator;
extern TMatrix inverseGenerator;  // -x,-y,-z; element [3][3] reset to 1 before each use
extern TMatrix gIdentityMatrix;
extern TMatrix PMatrix;  // setting transformation of the line last decoded
extern TMatrix QMatrix;  // its inverse

// What the line last decoded said besides its generators.
struct TSpaceGroupLineInfo {
  int generatorCount = 0;
  bool centrosymmetric = false;      // the inversion is appended after generation
  bool hasSettingTransform = false;  // the line carries a setting transformation
};

// The line "1 0 1 1 0 0" (group 1) that every fallback generates from.
extern const char* const kSpaceGroupOneLine;

// C = A x B (full 4x4 product), then each translation of C reduced into [0, 1)
// and set to 0 when the reduced value is above 0.999 or below 0.001.
// C may be the same matrix as A or B.
void ApplyGenerator(const TMatrix* A, const TMatrix* B, TMatrix* C);

// Q = inverse of the operator P: rotation block by cofactors over the
// determinant, translation = the negated translation of P, row 3 copied. Exact for
// the table's transformations (a pure origin shift or a pure basis change).
void GetInverse(const TMatrix* P, TMatrix* Q);

// Conjugates an operator with a setting: the rotation block R becomes S R S^-1,
// the translation t becomes S (R - I) o + S t, each translation reduced into
// [0, 1); elements below 1e-5 in magnitude become 0. The crystal's settingMatrix
// and settingOrigin are S and o.
void TransformGenerator(TMatrix* g, const TMatrix& settingMatrix, const TVector& settingOrigin);

// Builds one operator from a rotation code and a translation code. When
// applySetting is true, out becomes PMatrix x (out x QMatrix) (both products
// through ApplyGenerator); the caller passes true only for the second setting
// of a line with a setting transformation, and never when out is PMatrix.
void DecodeGenerator(int code, int translation, TMatrix* out, bool applySetting = false);

// Parses a line: fills `generator` (the first g entries), PMatrix and QMatrix
// (when the line has a transformation) and info. With secondSetting the
// generators are moved into the second setting when the line carries one.
// Returns false, with a reason in error, for a malformed line: missing tokens,
// more than kMaxGenerators generators, an id outside 1..64.
bool DecodeSpcgrp(const char* line, bool secondSetting, TSpaceGroupLineInfo* info,
                  std::string* error = nullptr);
// The same in the first setting, giving the generator count and the inversion flag.
bool DecodeSpcgrp(const char* line, int* generatorCount, int* inversionFlag);

// True when op differs from each of the first count operators of ops by more
// than 0.001 in at least one element (also when count < 1).
bool NewSymop(const TMatrix* op, const std::vector<TMatrix>& ops, long count);
// The same over the whole list.
bool NewSymop(const TMatrix* op, const std::vector<TMatrix>& ops);
// True when op equals the identity within 1e-9 in every element.
bool IsIdentity(const TMatrix* op);

// Builds the operators of one table line into ops (identity first, in generation
// order) and, when texts is given, their texts (EncodeGeneralSymop, which also
// snaps the stored translations to the fraction values). Returns the count; on a
// malformed line or a group of more than kMaxSymops operators it shows a message,
// leaves the identity alone in ops (and "x,y,z" in texts) and returns 0.
int GenerateSpcgrp(const char* line, bool secondSetting, std::vector<TMatrix>& ops,
                   std::vector<std::string>* texts = nullptr, TSpaceGroupLineInfo* info = nullptr);

// Line `number` of the table text (blank lines and leading blanks, line feeds and
// carriage returns skipped; lines cut at 255 characters). False when the text
// ends first or number < 1.
bool FindSpaceGroupLine(const QByteArray& table, int number, std::string& line);

// Reads line `number` of ":/Datafiles/spacegroups.txt" and generates from it.
// A missing resource shows "Unable to find resource file 'spacegroups.txt' Using
// Group # 1 !", a missing line (number above the table) "Unable to read file
// 'spacegroups.txt' Using Group # 1 !", a number below 1 "Space group number %d
// is not between 1 and 230. Using Group # 1 !"; each then generates group 1
// (one operator) and returns 1. Otherwise as GenerateSpcgrp.
int AssembleSpacegroup(int number, bool secondSetting, std::vector<TMatrix>& ops,
                       std::vector<std::string>* texts = nullptr, TSpaceGroupLineInfo* info = nullptr);

// The convenient entry: the operators (and texts) of space group `number`, in its
// second setting when asked and the group has one. Returns the count (1 after the
// group-1 fallbacks above), 0 on a generation failure (message shown; ops then
// holds the identity alone).
int BuildSpaceGroupOperators(int number, bool secondSetting, std::vector<TMatrix>& ops,
                             std::vector<std::string>* texts = nullptr,
                             TSpaceGroupLineInfo* info = nullptr);

// The same into a crystal's fixed arrays: ops[capacity] and texts[capacity][64]
// (texts may be null). Writes at most capacity operators; a larger group shows a
// message and returns 0 with the identity alone in ops[0] and "x,y,z" in texts[0].
int BuildSpaceGroupOperators(int number, bool secondSetting, TMatrix* ops,
                             char (*texts)[kSymopTextSize], int capacity = kMaxSymops,
                             TSpaceGroupLineInfo* info = nullptr);
