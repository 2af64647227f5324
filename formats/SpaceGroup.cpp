/*
 * Turns a space group number into the group's 4x4 symmetry operators and their texts. The number
 * selects a line of the resource table, and decoding that line fills the shared generator array
 * and, if the line has a setting, PMatrix and QMatrix. Generation then multiplies the generators
 * into a closed list, appends inverted copies when the line asks for them and encodes the
 * operators as text. The work matrices hold one line at a time, so the results of one decode must
 * be used before the next begins. Failures during generation show a message and leave the identity
 * alone in the list.
 */
#include "formats/SpaceGroup.h"

#include <QFile>
#include <cmath>
#include <cstring>

#include "core/Numerics.h"
#include "core/UserMessages.h"

// Octal rotation codes, two digits per row (row 0 first): low digit the columns
// present (4 x, 2 y, 1 z), high digit those negated.
const int generators[kGeneratorTableSize] = {
    040201,  0442201, 0440211, 042211,  010402,  0114402, 014422,  0110422,  // 1-8
    020104,  0220144, 0221104, 021144,  020411,  012204,  0440102, 0224411,  // 9-16
    0112244, 0441122, 0220401, 010244,  041102,  024401,  0110204, 040122,   // 17-24
    0442211, 040211,  042201,  0440201, 0114422, 010422,  0110402, 014402,   // 25-32
    0221144, 021104,  020144,  0220104, 0224401, 0110244, 041122,  020401,   // 33-40
    010204,  040102,  024411,  0112204, 0440122, 0220411, 012244,  0441102,  // 41-48
    0222601, 0464401, 0260401, 024601,  0262211, 0444611, 0460211, 042611,   // 49-56
    024611,  0260411, 0464411, 0222611, 0460201, 042601,  0262201, 0444601,  // 57-64
};

namespace {
TMatrix MakeInversion() {
  TMatrix m(-1.0);
  // An operator needs 1 at (3, 3). With -1 there, the product with another operator would end in
  // -1 and no longer match operators of the normal form.
  m(3, 3) = 1.0;
  return m;
}
}  // namespace

// Constructed in this order before main.
TMatrix generator[kMaxGenerators];
TMatrix temporarySymmOp;
TMatrix temporaryGenerator;
TMatrix inverseGenerator = MakeInversion();
TMatrix gIdentityMatrix;
TMatrix PMatrix;
TMatrix QMatrix;

// Read by the decoder as group 1, no inversion, one generator, namely id 1 (x,y,z) with
// translation 0, and no setting. Generation from it gives the identity alone.
const char* const kSpaceGroupOneLine = "1 0 1 1 0 0";

namespace {

// Highest power tried before a generator counts as being of infinite order.
constexpr int kMaxGeneratorPowers = 64;
const char* const kTableResource = ":/Datafiles/spacegroups.txt";

// Rounding can leave a whole translation at 0.9995 instead of 0. NewSymop would see those two as
// different operators, and IsIdentity would miss the end of a cycle, so both ends of the range are
// set to exactly 0.
double ReduceTranslation(double t) {
  double r = one(t);
  if (r > 0.999 || r < 0.001) r = 0.0;
  return r;
}

// Splits a line into blank-separated tokens.
std::vector<std::string> Tokens(const char* line) {
  std::vector<std::string> out;
  std::string cur;
  for (const char* p = line; p && *p; ++p) {
    if (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur += *p;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

// The whole token must consist of digits of the base, with no sign or prefix: "18" fails in octal
// because 8 is not below the base. On failure value keeps what it had.
bool ParseInt(const std::string& s, int base, long& value) {
  if (s.empty() || s.size() > 16) return false;
  long v = 0;
  for (char c : s) {
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return false;
    if (d >= base) return false;
    v = v * base + d;
  }
  value = v;
  return true;
}

// Snaps entries of the rotation block that lie within 1e-6 of a whole number.
void SnapRotation(TMatrix* m) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      double v = (*m)(r, c);
      double n = std::round(v);
      // std::round turns a tiny negative entry into -0.0; the test on n stores a plain 0 instead.
      if (std::fabs(v - n) < 1e-6) (*m)(r, c) = n == 0.0 ? 0.0 : n;
    }
}

void SetIdentityOnly(std::vector<TMatrix>& ops, std::vector<std::string>* texts) {
  ops.assign(1, gIdentityMatrix);
  if (texts) texts->assign(1, "x,y,z");
}

// Discards a partly built list and returns 0, so that a caller can fail in one return statement.
int FailGeneration(const char* line, const std::string& reason, std::vector<TMatrix>& ops,
                   std::vector<std::string>* texts) {
  std::string msg = "Unable to build the space group from the line '" + std::string(line ? line : "") +
                    "': " + reason + " Using Group # 1 !";
  PutMessage(msg.c_str());
  SetIdentityOnly(ops, texts);
  return 0;
}

}  // namespace

void ApplyGenerator(const TMatrix* A, const TMatrix* B, TMatrix* C) {
  // The product is built in a local because C may be A or B, whose elements are still being read.
  TMatrix product = (*A) * (*B);
  for (int r = 0; r < 3; ++r) product(r, 3) = ReduceTranslation(product(r, 3));
  *C = product;
}

void GetInverse(const TMatrix* P, TMatrix* Q) {
  const TMatrix& p = *P;
  TMatrix q(0.0);
  double cof[3][3];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      // Taking the indices cyclically yields the cofactor with its sign, so no alternating factor
      // is needed. For r = 0, c = 1 it gives p(1,2)*p(2,0) - p(1,0)*p(2,2).
      int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
      cof[r][c] = p(r1, c1) * p(r2, c2) - p(r1, c2) * p(r2, c1);
    }
  // Expansion along row 0. P must be invertible, since this value is the divisor below.
  float det = static_cast<float>(p(0, 0) * cof[0][0] + p(0, 1) * cof[0][1] + p(0, 2) * cof[0][2]);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) q(r, c) = cof[c][r] / det;  // adjugate is the transposed cofactor matrix
  for (int r = 0; r < 3; ++r) q(r, 3) = -p(r, 3);
  for (int c = 0; c < 4; ++c) q(3, c) = p(3, c);
  *Q = q;
}

void TransformGenerator(TMatrix* g, const TMatrix& settingMatrix, const TVector& settingOrigin) {
  TMatrix S = settingMatrix, R = *g, inverseS;
  // With the translations cleared, the conjugation below acts on the rotation blocks alone; column
  // 3 is worked out separately and put in afterwards.
  for (int r = 0; r < 3; ++r) S(r, 3) = R(r, 3) = 0.0;
  InvertMatrix(S, inverseS);
  TMatrix out = S * R * inverseS;
  TMatrix rMinusI = R;
  for (int r = 0; r < 3; ++r) rMinusI(r, r) -= 1.0;
  // The fourth component is 0, so column 3 of a matrix adds nothing to these vectors.
  TVector o(settingOrigin.x, settingOrigin.y, settingOrigin.z, 0.0);
  TVector t((*g)(0, 3), (*g)(1, 3), (*g)(2, 3), 0.0);
  TVector shifted = S * (rMinusI * o);
  TVector moved = S * t;
  out(0, 3) = one(shifted.x + moved.x);
  out(1, 3) = one(shifted.y + moved.y);
  out(2, 3) = one(shifted.z + moved.z);
  for (int r = 0; r < 4; ++r) out(3, r) = r == 3 ? 1.0 : 0.0;
  // Removes rounding residue left by the inverse and the products.
  for (double& v : out.m)
    if (std::fabs(v) < 1e-5) v = 0.0;
  *g = out;
}

void DecodeGenerator(int code, int translation, TMatrix* out, bool applySetting) {
  TMatrix m(0.0);
  m(3, 3) = 1.0;
  unsigned bits = static_cast<unsigned>(code);
  // Row 2 sits in the lowest six bits, so the rows are taken from last to first. For 040201 the
  // groups come out as 01, 02 and 04: z for row 2, y for row 1, x for row 0.
  for (int row = 2; row >= 0; --row) {
    unsigned six = bits & 077u;
    bits >>= 6;
    for (int k = 0; k < 3; ++k) {  // k = 0: z column, 1: y, 2: x
      int col = 2 - k;
      if (six & (1u << k)) m(row, col) = 1.0;
      // Must follow the presence test, because it flips the 1 that was just stored; a sign bit
      // without its presence bit has no effect.
      if (six & (8u << k)) m(row, col) = -m(row, col);
    }
  }
  unsigned t = static_cast<unsigned>(translation);
  for (int axis = 0; axis < 3; ++axis) {
    unsigned byte = (t >> (8 * (2 - axis))) & 0xffu;
    int num = static_cast<int>(byte >> 4);
    int den = static_cast<int>(byte & 0xfu);
    // For the byte 0x98 the numerator 9 becomes -1 and the denominator is 8, which gives -0.125.
    // Negative values may stay here, as ApplyGenerator reduces them when the operator is used.
    if (num > 8) num = 8 - num;
    m(axis, 3) = den == 0 ? 0.0 : static_cast<double>(num) / den;
  }
  // PMatrix is an input of this transformation, so it can't be its target as well.
  if (applySetting && out != &PMatrix) {
    ApplyGenerator(&m, &QMatrix, &temporaryGenerator);
    ApplyGenerator(&PMatrix, &temporaryGenerator, &m);
    // QMatrix comes from a division by a determinant, so the products may miss whole numbers
    // slightly.
    SnapRotation(&m);
  }
  *out = m;
}

// Works in two stages. All tokens are parsed and checked first, and the shared matrices are
// written afterwards, so a rejected line leaves the matrices of the previous decode as they were.
// The fields of info are reset at the start in either case.
bool DecodeSpcgrp(const char* line, bool secondSetting, TSpaceGroupLineInfo* info, std::string* error) {
  TSpaceGroupLineInfo local;
  if (!info) info = &local;
  *info = TSpaceGroupLineInfo();
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  std::vector<std::string> tok = Tokens(line);
  long inversion = 0, count = 0;
  if (tok.size() < 4 || !ParseInt(tok[1], 10, inversion) || !ParseInt(tok[2], 10, count))
    return fail("the line does not start with a group number, an inversion flag and a generator count.");
  if (count < 1 || count > kMaxGenerators)
    return fail("it gives " + tok[2] + " generators (1 to " + std::to_string(kMaxGenerators) + " allowed).");
  // Three leading tokens, two for each generator and the setting flag: a line with two generators
  // needs at least eight.
  if (tok.size() < 3 + 2 * static_cast<size_t>(count) + 1)
    return fail("it ends before its generators and setting flag.");
  long ids[kMaxGenerators], codes[kMaxGenerators];
  for (long i = 0; i < count; ++i) {
    const std::string& idText = tok[3 + 2 * i];
    const std::string& trText = tok[4 + 2 * i];
    if (!ParseInt(idText, 10, ids[i]) || ids[i] < 1 || ids[i] > kGeneratorTableSize)
      return fail("the generator id '" + idText + "' is not between 1 and 64.");
    if (!ParseInt(trText, 16, codes[i]) || codes[i] > 0xffffff)
      return fail("the translation code '" + trText + "' is not a hexadecimal code of three bytes.");
  }
  size_t next = 3 + 2 * count;
  long flag = 0;
  if (!ParseInt(tok[next], 10, flag)) return fail("the setting flag '" + tok[next] + "' is not a number.");
  info->hasSettingTransform = flag != 0;
  if (info->hasSettingTransform) {
    long rot = 0, tr = 0;
    if (tok.size() < next + 3 || !ParseInt(tok[next + 1], 8, rot) || !ParseInt(tok[next + 2], 16, tr) ||
        rot > 0777777 || tr > 0xffffff)
      return fail("the setting transformation is missing or not an octal and a hexadecimal code.");
    // The setting has to be in place before the generators are decoded, since DecodeGenerator
    // reads PMatrix and QMatrix when apply is true. It is filled even when the first setting is
    // asked for.
    DecodeGenerator(static_cast<int>(rot), static_cast<int>(tr), &PMatrix, false);
    GetInverse(&PMatrix, &QMatrix);
  }
  bool apply = secondSetting && info->hasSettingTransform;
  for (long i = 0; i < count; ++i)
    DecodeGenerator(generators[ids[i] - 1], static_cast<int>(codes[i]), &generator[i], apply);
  info->generatorCount = static_cast<int>(count);
  info->centrosymmetric = inversion != 0;
  return true;
}

bool DecodeSpcgrp(const char* line, int* generatorCount, int* inversionFlag) {
  TSpaceGroupLineInfo info;
  bool ok = DecodeSpcgrp(line, false, &info, nullptr);
  // The count and the flag are filled in only at the end of a successful decode, so both outputs
  // are 0 after a failure.
  if (generatorCount) *generatorCount = info.generatorCount;
  if (inversionFlag) *inversionFlag = info.centrosymmetric ? 1 : 0;
  return ok;
}

bool NewSymop(const TMatrix* op, const std::vector<TMatrix>& ops, long count) {
  if (count > static_cast<long>(ops.size())) count = static_cast<long>(ops.size());
  for (long k = 0; k < count; ++k) {
    bool same = true;
    // The tolerance has to match ReduceTranslation, which clears residue of the same size around
    // whole translations.
    for (int e = 0; e < 16 && same; ++e) same = std::fabs(op->m[e] - ops[k].m[e]) <= 0.001;
    if (same) return false;
  }
  return true;
}

bool NewSymop(const TMatrix* op, const std::vector<TMatrix>& ops) {
  return ops.empty() || NewSymop(op, ops, static_cast<long>(ops.size()));
}

bool IsIdentity(const TMatrix* op) {
  for (int e = 0; e < 16; ++e)
    if (std::fabs(op->m[e] - gIdentityMatrix.m[e]) > 1e-9) return false;
  return true;
}

// Starts from the identity and brings in one generator at a time, multiplying its successive
// powers with the operators that were there before it. The order of the result therefore follows
// the order of the generators in the line, with the inverted copies last.
int GenerateSpcgrp(const char* line, bool secondSetting, std::vector<TMatrix>& ops,
                   std::vector<std::string>* texts, TSpaceGroupLineInfo* info) {
  TSpaceGroupLineInfo local;
  if (!info) info = &local;
  SetIdentityOnly(ops, nullptr);
  inverseGenerator(3, 3) = 1.0;
  std::string error;
  if (!DecodeSpcgrp(line, secondSetting, info, &error)) return FailGeneration(line, error, ops, texts);

  for (int i = 0; i < info->generatorCount; ++i) {
    const TMatrix G = generator[i];
    // Fixes how many earlier operators are multiplied by each power; those added during this pass
    // lie beyond k0 and aren't used as factors.
    const size_t k0 = ops.size();
    TMatrix P = G;
    bool closed = false;
    // P runs through G, G², G³ and so on until it is the identity. Starting from one operator, a
    // fourfold generator adds G, G² and G³, and then G⁴ ends the loop with four operators. An
    // identity generator adds nothing and ends after one pass. Screw and glide translations also
    // come back to 0, because ApplyGenerator reduces them.
    for (int power = 0; power < kMaxGeneratorPowers && !closed; ++power) {
      for (size_t j = 0; j < k0; ++j) {
        ApplyGenerator(&P, &ops[j], &temporarySymmOp);
        if (NewSymop(&temporarySymmOp, ops, static_cast<long>(ops.size()))) {
          // Tested before adding, so a group of exactly kMaxSymops operators still passes.
          if (ops.size() >= static_cast<size_t>(kMaxSymops))
            return FailGeneration(line, "it gives more than " + std::to_string(kMaxSymops) + " operators.", ops,
                                  texts);
          ops.push_back(temporarySymmOp);
        }
      }
      ApplyGenerator(&G, &P, &temporaryGenerator);
      P = temporaryGenerator;
      closed = IsIdentity(&P);
    }
    if (!closed)
      return FailGeneration(line, "generator " + std::to_string(i + 1) + " has no finite order.", ops, texts);
  }

  if (info->centrosymmetric) {
    // The list grows in the loop below, so its length is taken first; the inverted copy of
    // operator j lands at n + j. These copies aren't tested with NewSymop, so a line whose
    // generators already produce the inversion must have its flag at 0, or operators would appear
    // twice.
    const size_t n = ops.size();
    if (2 * n > static_cast<size_t>(kMaxSymops))
      return FailGeneration(line, "it gives more than " + std::to_string(kMaxSymops) + " operators.", ops, texts);
    inverseGenerator(3, 3) = 1.0;
    for (size_t j = 0; j < n; ++j) {
      ApplyGenerator(&inverseGenerator, &ops[j], &temporarySymmOp);
      ops.push_back(temporarySymmOp);
    }
  }

  if (texts) texts->clear();
  // Runs even without texts, because the encoding also adjusts the translations stored in ops.
  for (TMatrix& op : ops) {
    std::string text = EncodeGeneralSymop(&op);
    if (texts) texts->push_back(text);
  }
  return static_cast<int>(ops.size());
}

bool FindSpaceGroupLine(const QByteArray& table, int number, std::string& line) {
  line.clear();
  if (number < 1) return false;
  const char* p = table.constData();
  const char* end = p + table.size();
  // Counts non-blank lines and doesn't look at the group number inside them, so the table must
  // stay in order without gaps. Its lines must also keep within 255 characters, since the rest of
  // a longer one would be counted as the next line.
  for (int n = 1; n <= number; ++n) {
    while (p < end && (*p == ' ' || *p == '\n' || *p == '\r')) ++p;
    if (p >= end) return false;
    std::string current;
    while (p < end && *p != '\n' && *p != '\r' && current.size() < 255) current += *p++;
    if (n == number) {
      line = current;
      return true;
    }
  }
  return false;
}

int AssembleSpacegroup(int number, bool secondSetting, std::vector<TMatrix>& ops, std::vector<std::string>* texts,
                       TSpaceGroupLineInfo* info) {
  if (number < 1) {
    std::string msg = "Space group number " + std::to_string(number) + " is not between 1 and 230. Using Group # 1 !";
    PutMessage(msg.c_str());
    // Generating group 1 instead of just storing the identity also fills info, the texts and the
    // shared generator array to match.
    return GenerateSpcgrp(kSpaceGroupOneLine, false, ops, texts, info);
  }
  QFile file(QString::fromLatin1(kTableResource));
  if (!file.open(QIODevice::ReadOnly)) {
    PutMessage("Unable to find resource file 'spacegroups.txt' Using Group # 1 !");
    return GenerateSpcgrp(kSpaceGroupOneLine, false, ops, texts, info);
  }
  const QByteArray table = file.readAll();  // Latin-1 bytes as they are
  std::string line;
  if (!FindSpaceGroupLine(table, number, line)) {
    PutMessage("Unable to read file 'spacegroups.txt' Using Group # 1 !");
    return GenerateSpcgrp(kSpaceGroupOneLine, false, ops, texts, info);
  }
  return GenerateSpcgrp(line.c_str(), secondSetting, ops, texts, info);
}

int BuildSpaceGroupOperators(int number, bool secondSetting, std::vector<TMatrix>& ops,
                             std::vector<std::string>* texts, TSpaceGroupLineInfo* info) {
  return AssembleSpacegroup(number, secondSetting, ops, texts, info);
}

int BuildSpaceGroupOperators(int number, bool secondSetting, TMatrix* ops, char (*texts)[kSymopTextSize],
                             int capacity, TSpaceGroupLineInfo* info) {
  if (!ops || capacity < 1) return 0;
  std::vector<TMatrix> list;
  std::vector<std::string> textList;
  int count = AssembleSpacegroup(number, secondSetting, list, &textList, info);
  // Size and text lengths are checked before anything is copied, so the caller's arrays receive a
  // whole group or the identity, not a cut-off list.
  bool fits = static_cast<int>(list.size()) <= capacity;
  for (const std::string& t : textList)
    if (t.size() + 1 > static_cast<size_t>(kSymopTextSize)) fits = false;
  if (!fits) {
    std::string msg = "Space group " + std::to_string(number) + " has " + std::to_string(list.size()) +
                      " operators, more than the " + std::to_string(capacity) +
                      " that fit (or a text too long). Using Group # 1 !";
    PutMessage(msg.c_str());
    list.assign(1, gIdentityMatrix);
    textList.assign(1, "x,y,z");
    // Reports the failure, while the one identity entry is still copied below so that ops[0] is
    // usable.
    count = 0;
  }
  for (size_t k = 0; k < list.size(); ++k) {
    ops[k] = list[k];
    if (texts) {
      std::memcpy(texts[k], textList[k].c_str(), textList[k].size() + 1);
    }
  }
  return count;
}
