// The space-group table file, the rotation and translation codes, the matrix
// helpers of the generation and the failure paths.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "formats/SpaceGroup.h"
#include "tests/common/TestSupport.h"
#include "tests/crystal/SpaceGroupTestSupport.h"

// Qt generates this pair for a compiled-in resource collection: the first registers its contents,
// the second withdraws them. They are declared at global scope because they are defined there;
// inside the unnamed namespace below they would name different functions that nothing defines.
int qInitResources_Quarvel();
int qCleanupResources_Quarvel();

namespace {

// The matrix is taken by value because the encoder wants an address, while callers also pass
// temporary products such as r * r.
std::string OpText(TMatrix m) { return EncodeGeneralSymop(&m); }

// Climbs three levels from the crystal test data directory; the table and its script are addressed
// relative to the result.
QString SourceRoot() { return QDir::cleanPath(TestDataDir("crystal") + "/../../.."); }

QByteArray ReadSourceTable() {
  QFile f(SourceRoot() + "/resources/Datafiles/spacegroups.txt");
  // An unreadable file yields an empty array, which cannot equal a resource of 230 lines, so the
  // comparison with the resource fails instead of passing unnoticed.
  if (!f.open(QIODevice::ReadOnly)) return QByteArray();
  return f.readAll();
}

TEST(SpaceGroupTableTest, ResourceHoldsTheSourceTableWith230Lines) {
  QFile res(":/Datafiles/spacegroups.txt");
  ASSERT_TRUE(res.open(QIODevice::ReadOnly));
  QByteArray table = res.readAll();
  EXPECT_EQ(table, ReadSourceTable());
  QList<QByteArray> lines = table.split('\n');
  ASSERT_EQ(lines.size(), 231);  // 230 lines, each ended by a line feed
  EXPECT_TRUE(lines.back().isEmpty());
  for (int n = 1; n <= 230; ++n) {
    QList<QByteArray> tok = lines[n - 1].split(' ');
    // The shortest line has six fields: number, inversion flag, generator count, one rotation id
    // with its translation code, and the setting flag.
    ASSERT_GE(tok.size(), 6) << n;
    // FindSpaceGroupLine goes by the position of a line, so the number written in it must agree
    // with that position.
    EXPECT_EQ(tok[0].toInt(), n);
    // The lookup cuts a line after 255 characters and counts the remainder as another line, which
    // would shift every later group by one.
    EXPECT_LE(lines[n - 1].size(), 255);
  }
  struct Known {
    int number;
    // Group 5 reads: inversion flag 0, two generators (id 1 with translation 121200, id 3 with 0),
    // no setting transformation. In group 70 the flag after the generators is 1, and the rotation
    // and translation of the setting follow it.
    const char* line;
  } known[] = {
      {1, "1 0 1 1 0 0"},
      {2, "2 1 1 1 0 0"},
      {4, "4 0 1 3 1200 0"},
      {5, "5 0 2 1 121200 3 0 0"},
      {14, "14 1 1 3 1212 0"},
      {70, "70 0 5 1 1212 1 120012 2 0 3 0 25 141414 1 40201 989898"},
      {146, "146 0 2 1 231313 49 0 1 54723 0"},
      {194, "194 1 3 49 0 2 12 13 0 0"},
      {225, "225 1 6 1 1212 1 120012 2 0 3 0 5 0 13 0 0"},
      {227, "227 0 7 1 1212 1 120012 2 1212 3 121200 5 0 13 341434 25 141414 1 40201 989898"},
  };
  for (const Known& k : known) EXPECT_EQ(lines[k.number - 1].toStdString(), k.line);
}

TEST(SpaceGroupTableTest, TableIsWhatItsGeneratorScriptWrites) {
  QString python = QStandardPaths::findExecutable("python3");
  if (python.isEmpty()) GTEST_SKIP() << "python3 not found";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QString out = dir.filePath("spacegroups.txt");
  QProcess p;
  // The script writes into the temporary directory, which leaves the source table in place as the
  // reference.
  p.start(python, {SourceRoot() + "/scripts/make_spacegroups.py", out});
  ASSERT_TRUE(p.waitForFinished(60000));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  QFile f(out);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), ReadSourceTable());
}

// Rotation codes 1..64 and the operations they stand for.
const char* const kRotationTexts[64] = {
    "x,y,z",      "-x,-y,z",    "-x,y,-z",   "x,-y,-z",    "z,x,y",     "-z,-x,y",     "z,-x,-y",    "-z,x,-y",
    "y,z,x",      "-y,z,-x",    "-y,-z,x",   "y,-z,-x",    "y,x,-z",    "z,-y,x",      "-x,z,y",     "-y,-x,-z",
    "-z,-y,-x",   "-x,-z,-y",   "-y,x,z",    "z,y,-x",     "x,-z,y",    "y,-x,z",      "-z,y,x",     "x,z,-y",
    "-x,-y,-z",   "x,y,-z",     "x,-y,z",    "-x,y,z",     "-z,-x,-y",  "z,x,-y",      "-z,x,y",     "z,-x,y",
    "-y,-z,-x",   "y,-z,x",     "y,z,-x",    "-y,z,x",     "-y,-x,z",   "-z,y,-x",     "x,-z,-y",    "y,x,z",
    "z,y,x",      "x,z,y",      "y,-x,-z",   "-z,-y,x",    "-x,z,-y",   "-y,x,-z",     "z,-y,-x",    "-x,-z,y",
    "-y,x-y,z",   "-x+y,-x,z",  "x-y,x,z",   "y,-x+y,z",   "x-y,-y,-z", "-x,-x+y,-z",  "-x+y,y,-z",  "x,x-y,-z",
    "y,-x+y,-z",  "x-y,x,-z",   "-x+y,-x,-z", "-y,x-y,-z", "-x+y,y,z",  "x,x-y,z",     "x-y,-y,z",   "-x,-x+y,z",
};

TEST(SpaceGroupTableTest, RotationCodesDecodeToTheirOperations) {
  std::set<spgtest::OpKey> cubic, all;
  for (int id = 1; id <= 64; ++id) {
    TMatrix m;
    // Ids start at 1, the array at 0. The zero translation code leaves only the rotation to be
    // compared.
    DecodeGenerator(generators[id - 1], 0, &m);
    EXPECT_EQ(OpText(m), kRotationTexts[id - 1]) << "id " << id;
    all.insert(spgtest::KeyOf(m));
    // Closure is tested on the first 48 alone, since products of cubic and hexagonal operations
    // would leave the set. The other set, all, shrinks below 64 if two codes decode to the same
    // operation.
    if (id <= 48) cubic.insert(spgtest::KeyOf(m));
  }
  EXPECT_EQ(all.size(), 64u);
  // The first 48 are the cubic holohedry m-3m: closed under composition.
  std::vector<TMatrix> ops;
  for (int id = 1; id <= 48; ++id) {
    TMatrix m;
    DecodeGenerator(generators[id - 1], 0, &m);
    ops.push_back(m);
  }
  for (const TMatrix& a : ops)
    for (const TMatrix& b : ops) EXPECT_TRUE(cubic.count(spgtest::KeyOf(a * b)));
  // -y,x-y,z (49) is a threefold rotation.
  TMatrix r;
  DecodeGenerator(generators[48], 0, &r);
  // The second application gives -x+y,-x,z and the third returns x,y,z. The check on r * r rules
  // out the identity, which would pass this line too.
  EXPECT_EQ(OpText(r * r * r), "x,y,z");
  EXPECT_NE(OpText(r * r), "x,y,z");
}

TEST(SpaceGroupTableTest, DecodesGeneratorCodes) {
  struct Case {
    // Rotation codes are octal, two digits per row from the first row down: the second digit names
    // the axes used (x = 4, y = 2, z = 1), the first digit those that are negated. In 0222601, 22
    // is -y, 26 is x-y and 01 is z. Translation codes are hexadecimal, a numerator and a
    // denominator digit per row, with 8 added to the numerator for a minus sign: 98 is -1/8 and b8
    // is -3/8.
    int code, translation;
    double t[3];
    const char* rotation;
  } cases[] = {
      {040201, 0x121200, {0.5, 0.5, 0}, "x,y,z"},
      {040201, 0x231313, {2.0 / 3, 1.0 / 3, 1.0 / 3}, "x,y,z"},
      {040201, 0x989898, {-0.125, -0.125, -0.125}, "x,y,z"},
      {040201, 0xb8b8b8, {-0.375, -0.375, -0.375}, "x,y,z"},
      {040201, 0x9498, {0, -0.25, -0.125}, "x,y,z"},
      {020411, 0x341434, {0.75, 0.25, 0.75}, "y,x,-z"},
      {0222601, 0x13, {0, 0, 1.0 / 3}, "-y,x-y,z"},
      {054723, 0, {0, 0, 0}, "x+z,-x+y+z,-y+z"},
      {0442211, 0x141414, {0.25, 0.25, 0.25}, "-x,-y,-z"},
  };
  for (const Case& c : cases) {
    TMatrix m;
    m(0, 1) = 7.0;  // nothing of the previous content survives
    DecodeGenerator(c.code, c.translation, &m);
    for (int r = 0; r < 3; ++r) EXPECT_DOUBLE_EQ(m(r, 3), c.t[r]) << c.rotation << " row " << r;
    TMatrix rot = m;
    // The translation has been compared above; clearing it leaves the pure rotation for the text.
    for (int r = 0; r < 3; ++r) rot(r, 3) = 0;
    EXPECT_EQ(OpText(rot), c.rotation);
    EXPECT_EQ(m(3, 0), 0.0);
    EXPECT_EQ(m(3, 3), 1.0);
  }
}

TEST(SpaceGroupTableTest, ApplyGeneratorReducesTranslationsIntoTheUnitInterval) {
  TMatrix a, b;
  // Both matrices start as the identity, so the translations simply add. A sum just below 1 has to
  // become 0, otherwise rounding could make one operator look like two.
  a(0, 3) = 0.4995;
  b(0, 3) = 0.5;  // 0.9995: stored as 0
  a(1, 3) = 0.75;
  b(1, 3) = 0.5;  // 1.25 -> 0.25
  a(2, 3) = -0.25;
  b(2, 3) = 0.0004;  // -0.2496 -> 0.7504
  TMatrix c;
  ApplyGenerator(&a, &b, &c);
  EXPECT_EQ(c(0, 3), 0.0);
  EXPECT_DOUBLE_EQ(c(1, 3), 0.25);
  EXPECT_NEAR(c(2, 3), 0.7504, 1e-12);
  // Rotations compose: 4-fold times 4-fold is the 2-fold; the result may alias.
  TMatrix four;
  DecodeGenerator(generators[18], 0x14, &four);  // -y,x,z+1/4
  TMatrix sq = four;
  // The result overwrites the first operand, so ApplyGenerator must not read an element it has
  // already replaced. Along z the translations add to 1/4 + 1/4 = 1/2.
  ApplyGenerator(&sq, &four, &sq);
  EXPECT_EQ(OpText(sq), "-x,-y,z+1/2");
  TMatrix tiny;
  tiny(0, 3) = 0.0004;
  ApplyGenerator(&tiny, &gIdentityMatrix, &tiny);
  EXPECT_EQ(tiny(0, 3), 0.0);
}

TEST(SpaceGroupTableTest, GetInverseUndoesTheSettingTransformations) {
  TMatrix p, q;
  DecodeGenerator(054723, 0, &p);  // to rhombohedral axes
  GetInverse(&p, &q);
  // Both orders are checked. The determinant of p is 3, so its inverse holds thirds and the
  // comparison needs a tolerance.
  TMatrix pq = p * q, qp = q * p;
  for (int e = 0; e < 16; ++e) {
    EXPECT_NEAR(pq.m[e], TMatrix().m[e], 1e-12) << e;
    EXPECT_NEAR(qp.m[e], TMatrix().m[e], 1e-12) << e;
  }
  // The hexagonal R-centring becomes a whole lattice vector on rhombohedral axes.
  TVector centring(2.0 / 3, 1.0 / 3, 1.0 / 3);
  // Row by row: x+z = 2/3 + 1/3 = 1, -x+y+z = -2/3 + 1/3 + 1/3 = 0, and -y+z = -1/3 + 1/3 = 0.
  TVector r = p * centring;
  EXPECT_NEAR(r.x, 1.0, 1e-12);
  EXPECT_NEAR(r.y, 0.0, 1e-12);
  EXPECT_NEAR(r.z, 0.0, 1e-12);

  TMatrix shift, back;
  DecodeGenerator(040201, 0x989898, &shift);
  GetInverse(&shift, &back);
  for (int r2 = 0; r2 < 3; ++r2) EXPECT_EQ(back(r2, 3), 0.125);
  EXPECT_EQ(back(0, 0), 1.0);
}

TEST(SpaceGroupTableTest, TransformGeneratorConjugatesWithASetting) {
  // Origin shift o = (1/4, 0, 0): the mirror -x,y,z gains (R - I) o = (-1/2, 0, 0).
  TMatrix mirror;
  DecodeGenerator(generators[27], 0, &mirror);  // -x,y,z
  TransformGenerator(&mirror, TMatrix(), TVector(0.25, 0, 0));
  EXPECT_EQ(OpText(mirror), "-x+1/2,y,z");
  // A translation is carried along and reduced into [0, 1).
  TMatrix screw;
  DecodeGenerator(generators[2], 0x1200, &screw);  // -x,y+1/2,-z
  // The shift contributes -1/4 - 1/4 = -1/2 along z, stored as 1/2, while the screw part along y
  // is unaffected.
  TransformGenerator(&screw, TMatrix(), TVector(0, 0, 0.25));
  EXPECT_EQ(OpText(screw), "-x,y+1/2,-z+1/2");
  // Basis change to rhombohedral axes: the threefold -y,x-y,z becomes a cyclic permutation.
  TMatrix p, three;
  DecodeGenerator(054723, 0, &p);
  DecodeGenerator(generators[48], 0x231313, &three);  // -y,x-y,z with the R-centring
  // With X = x+z, Y = -x+y+z and Z = -y+z, the threefold turns X into -y+z = Z, Y into x+z = X,
  // and Z into -x+y+z = Y.
  TransformGenerator(&three, p, TVector(0, 0, 0));
  EXPECT_EQ(OpText(three), "z,x,y");  // the centring becomes (1,0,0), a lattice vector
}

TEST(SpaceGroupTableTest, NovelAndIdentityTests) {
  std::vector<TMatrix> ops(2);
  ops[1](0, 3) = 0.5;
  TMatrix near = ops[1];
  // A difference of 0.0009 still counts as the same operator, while 0.0029 further down does not;
  // the two bracket the tolerance for recognising duplicates.
  near(0, 3) += 0.0009;
  EXPECT_FALSE(NewSymop(&near, ops, 2));
  EXPECT_TRUE(NewSymop(&near, ops, 1));  // only the first is compared
  EXPECT_TRUE(NewSymop(&near, ops, 0));
  near(0, 3) += 0.002;
  EXPECT_TRUE(NewSymop(&near, ops, 2));
  // Without a count the whole vector is searched, and an empty one makes the candidate new.
  EXPECT_FALSE(NewSymop(&ops[1], ops));
  EXPECT_TRUE(NewSymop(&near, ops));
  EXPECT_TRUE(NewSymop(&near, std::vector<TMatrix>()));
  EXPECT_TRUE(IsIdentity(&gIdentityMatrix));
  EXPECT_FALSE(IsIdentity(&ops[1]));
  EXPECT_EQ(OpText(inverseGenerator), "-x,-y,-z");
  EXPECT_EQ(inverseGenerator(3, 3), 1.0);
}

TEST(SpaceGroupTableTest, FindsLinesAcrossLineEndingsAndBlankLines) {
  // The text mixes CRLF, LF and a lone CR with blank lines and leading spaces, and its last line
  // has no ending. Only lines with content are counted, starting at 1, and leading blanks are
  // dropped.
  QByteArray text = "  \r\n\r\n1 0 1 1 0 0\r\n\n   2 1 1 1 0 0\r3 0 1 3 0 0";
  std::string line;
  EXPECT_TRUE(FindSpaceGroupLine(text, 1, line));
  EXPECT_EQ(line, "1 0 1 1 0 0");
  EXPECT_TRUE(FindSpaceGroupLine(text, 2, line));
  EXPECT_EQ(line, "2 1 1 1 0 0");
  EXPECT_TRUE(FindSpaceGroupLine(text, 3, line));
  EXPECT_EQ(line, "3 0 1 3 0 0");
  EXPECT_FALSE(FindSpaceGroupLine(text, 4, line));
  EXPECT_FALSE(FindSpaceGroupLine(text, 0, line));
  // A line over 255 characters is cut; its rest counts as the next line.
  QByteArray longText = QByteArray(300, 'a') + "\nb";
  EXPECT_TRUE(FindSpaceGroupLine(longText, 1, line));
  EXPECT_EQ(line.size(), 255u);
  EXPECT_TRUE(FindSpaceGroupLine(longText, 2, line));
  EXPECT_EQ(line, std::string(45, 'a'));
}

// The number 231 is reported as a failed read of the table, while 0 and -7 are reported as out of
// range. Each case still leaves a usable result: one identity operator and a count of 1.
TEST(SpaceGroupTableTest, GroupNumbersOutsideTheTableFallBackToGroupOne) {
  struct Case {
    int number;
    const char* message;
  } cases[] = {{231, "Unable to read file 'spacegroups.txt' Using Group # 1 !"},
               {0, "Space group number 0 is not between 1 and 230. Using Group # 1 !"},
               {-7, "Space group number -7 is not between 1 and 230. Using Group # 1 !"}};
  for (const Case& c : cases) {
    // Messages accumulate, so each case starts with an empty list to be able to expect exactly
    // one.
    ScriptedMessages().clear();
    std::vector<TMatrix> ops;
    std::vector<std::string> texts;
    EXPECT_EQ(BuildSpaceGroupOperators(c.number, false, ops, &texts), 1) << c.number;
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0], TMatrix());
    EXPECT_EQ(texts, std::vector<std::string>{"x,y,z"});
    ASSERT_EQ(ScriptedMessages().messages().size(), 1u);
    EXPECT_EQ(ScriptedMessages().messages()[0].toStdString(), c.message);
  }
}

TEST(SpaceGroupTableTest, MissingResourceFallsBackToGroupOne) {
  qCleanupResources_Quarvel();
  std::vector<TMatrix> ops;
  int count = BuildSpaceGroupOperators(225, false, ops);
  // The resource is registered again before the first assertion, because a fatal one returns from
  // the test and later tests would then run without the table.
  qInitResources_Quarvel();
  EXPECT_EQ(count, 1);
  ASSERT_EQ(ops.size(), 1u);
  ASSERT_EQ(ScriptedMessages().messages().size(), 1u);
  EXPECT_EQ(ScriptedMessages().messages()[0].toStdString(),
            "Unable to find resource file 'spacegroups.txt' Using Group # 1 !");
  EXPECT_EQ(BuildSpaceGroupOperators(225, false, ops), 192);  // registered again
}

TEST(SpaceGroupTableTest, MalformedLinesAreRefusedWithAMessage) {
  struct Case {
    const char* line;
    // A fragment that the message must contain. The cases show the limits: ids run from 1 to 64, a
    // translation code of seven hexadecimal digits is too long, and the 9 in 40291 is not an octal
    // digit. The last line would double 192 operators to 384.
    const char* reason;
  } cases[] = {
      {"", "does not start"},
      {"1 0 1", "does not start"},
      {"1 0 0 0", "0 generators"},
      {"1 0 23 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 0",
       "23 generators"},
      {"1 0 1 65 0 0", "id '65'"},
      {"1 0 1 0 0 0", "id '0'"},
      {"1 0 2 1 0 3", "ends before"},
      {"1 0 1 1 12g 0", "translation code '12g'"},
      {"1 0 1 1 1000000 0", "translation code '1000000'"},
      {"1 0 1 1 0 1 40201", "setting transformation"},
      {"1 0 1 1 0 1 40291 0", "setting transformation"},
      // 8 x 8 x 8 translations along the axes: more than 200 operators.
      {"0 0 3 1 180000 1 1800 1 18 0", "more than 200 operators"},
      // 192 operators doubled by an inversion flag.
      {"227 1 7 1 1212 1 120012 2 1212 3 121200 5 0 13 341434 25 141414 0", "more than 200 operators"},
  };
  for (const Case& c : cases) {
    ScriptedMessages().clear();
    std::vector<TMatrix> ops;
    std::vector<std::string> texts;
    // BuildSpaceGroupOperators returns 1 after a fallback, whereas this function returns 0 for a
    // refused line. In both cases ops and texts receive the identity.
    EXPECT_EQ(GenerateSpcgrp(c.line, false, ops, &texts), 0) << c.line;
    ASSERT_EQ(ops.size(), 1u) << c.line;
    EXPECT_EQ(ops[0], TMatrix());
    EXPECT_EQ(texts, std::vector<std::string>{"x,y,z"});
    ASSERT_EQ(ScriptedMessages().messages().size(), 1u) << c.line;
    std::string msg = ScriptedMessages().messages()[0].toStdString();
    EXPECT_NE(msg.find(c.reason), std::string::npos) << msg;
    EXPECT_NE(msg.find("Using Group # 1 !"), std::string::npos) << msg;
  }
}

TEST(SpaceGroupTableTest, DecodesALineIntoGeneratorsAndSetting) {
  const char* line = "70 0 5 1 1212 1 120012 2 0 3 0 25 141414 1 40201 989898";
  int count = 0, inversion = -1;
  // The decoder leaves its results in the shared generator, PMatrix and QMatrix, and the next call
  // replaces the generators, so checks have to follow directly on their own call. This form keeps
  // the first setting: the inversion still carries 1/4.
  ASSERT_TRUE(DecodeSpcgrp(line, &count, &inversion));
  EXPECT_EQ(count, 5);
  EXPECT_EQ(inversion, 0);
  EXPECT_EQ(OpText(generator[0]), "x,y+1/2,z+1/2");
  EXPECT_EQ(OpText(generator[1]), "x+1/2,y,z+1/2");
  EXPECT_EQ(OpText(generator[4]), "-x+1/4,-y+1/4,-z+1/4");
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(PMatrix(r, 3), -0.125);
    EXPECT_EQ(QMatrix(r, 3), 0.125);
  }
  TSpaceGroupLineInfo info;
  ASSERT_TRUE(DecodeSpcgrp(line, true, &info));
  EXPECT_TRUE(info.hasSettingTransform);
  // The value mirrors the inversion flag in the second field of the line. It is false here
  // although the group has an inversion, because that one is listed as the fifth generator.
  EXPECT_FALSE(info.centrosymmetric);
  EXPECT_EQ(OpText(generator[4]), "-x,-y,-z");  // the inversion moves to the origin
  // The twofold -x,-y,z gains -1/8 - 1/8 = -1/4 on x and y, reduced to 3/4.
  EXPECT_EQ(OpText(generator[2]), "-x+3/4,-y+3/4,z");
  ASSERT_TRUE(DecodeSpcgrp("148 1 2 1 231313 49 0 1 54723 0", true, &info));
  EXPECT_TRUE(info.centrosymmetric);
  EXPECT_EQ(OpText(generator[0]), "x,y,z");  // (2/3,1/3,1/3) is (1,0,0) on rhombohedral axes
  EXPECT_EQ(OpText(generator[1]), "z,x,y");
}

TEST(SpaceGroupTableTest, GenerationFollowsTheLineOrder) {
  std::vector<TMatrix> ops;
  std::vector<std::string> texts;
  TSpaceGroupLineInfo info;
  EXPECT_EQ(GenerateSpcgrp("4 0 1 3 1200 0", false, ops, &texts, &info), 2);
  EXPECT_EQ(texts, (std::vector<std::string>{"x,y,z", "-x,y+1/2,-z"}));
  EXPECT_FALSE(info.centrosymmetric);
  EXPECT_EQ(info.generatorCount, 1);

  // Id 1 without a translation is the identity and adds nothing; the second operator comes from
  // the inversion flag.
  EXPECT_EQ(GenerateSpcgrp("2 1 1 1 0 0", false, ops, &texts, &info), 2);
  EXPECT_EQ(texts, (std::vector<std::string>{"x,y,z", "-x,-y,-z"}));
  EXPECT_TRUE(info.centrosymmetric);

  // P 63/m m c: the 12 operations of the line, then their inverted forms.
  EXPECT_EQ(GenerateSpcgrp("194 1 3 49 0 2 12 13 0 0", false, ops, &texts, &info), 24);
  EXPECT_EQ(texts[0], "x,y,z");
  EXPECT_EQ(texts[1], "-y,x-y,z");
  EXPECT_EQ(texts[2], "-x+y,-x,z");
  EXPECT_EQ(texts[12], "-x,-y,-z");
  for (int k = 0; k < 12; ++k) {
    TMatrix inv = inverseGenerator * ops[k];
    EXPECT_EQ(spgtest::KeyOf(inv), spgtest::KeyOf(ops[12 + k])) << k;
  }
  // The second setting of a line without a transformation changes nothing.
  std::vector<std::string> again;
  GenerateSpcgrp("194 1 3 49 0 2 12 13 0 0", true, ops, &again);
  EXPECT_EQ(again, texts);
}

}  // namespace
