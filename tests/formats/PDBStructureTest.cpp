// The PDB structure: fixed-column reading, the cell, the column-exact writer and
// the structure-file record made from it.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <algorithm>
#include <vector>
#include <cstdio>
#include <cstring>
#include <random>
#include <sys/stat.h>
#include <string>
#include <thread>

#include "core/ElementTables.h"
#include "core/TAtom.h"
#include "formats/AtomData.h"
#include "formats/PDBStructure.h"
#include "formats/TStrandelDataRec.h"
#include "tests/common/TestSupport.h"

TScriptedMessages& ScriptedMessages();

namespace {

// The first residue of crambin (PDB 1CRN, Teeter 1984) with its header lines, an
// anisotropic line, a hydrogen named in the protein style and a charged iron.
const char* const kCrambin = R"PDB(HEADER    PLANT PROTEIN                           30-APR-81   1CRN              
TITLE     WATER STRUCTURE OF A HYDROPHOBIC PROTEIN AT ATOMIC RESOLUTION:        
REMARK   2 RESOLUTION.    1.50 ANGSTROMS.
CRYST1   40.960   18.650   22.520  90.00  90.77  90.00 P 1 21 1      2
ORIGX1      1.000000  0.000000  0.000000        0.00000                         
SCALE1      0.024414  0.000000  0.000328        0.00000                         
ATOM      1  N   THR A   1      17.047  14.099   3.625  1.00 13.79           N  
ATOM      2  CA  THR A   1      16.967  12.784   4.338  1.00 10.80           C  
ANISOU    2  CA  THR A   1     1374   1235   1487    -11    -95    110       C  
ATOM      3  C   THR A   1      15.685  12.755   5.133  1.00  9.19           C  
ATOM      4  O   THR A   1      15.268  13.825   5.594  1.00  9.85           O  
ATOM      5  OG1 THR A   1      19.334  12.829   4.463  1.00 15.06           O  
ATOM      6 1HB  THR A   1      18.170  12.703   5.337  1.00 13.02           H  
TER       7      THR A   1 
HETATM    8 FE   HEM A 101      10.000 -10.000   2.500  0.50  0.00          FE3+
CONECT    8    2    4
MASTER      240    0    0    2    2    1    0    6  327    1    0    4          
END
)PDB";

PDBStructure FromText(const char* text) {
  PDBStructure s;
  s.readText(QByteArray(text));
  return s;
}

// `text` written whole to `name` in `dir`; its path, or empty on a failed write.
QString WrittenFile(const QTemporaryDir& dir, const char* name, const QByteArray& text) {
  const QString path = dir.filePath(QString::fromLatin1(name));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) return QString();
  return path;
}

}  // namespace

TEST(PDBStructure, ReadsRecordsInFileOrder) {
  PDBStructure s = FromText(kCrambin);
  EXPECT_EQ(s.records.size(), 18);
  ASSERT_EQ(s.atoms.size(), 7);
  EXPECT_EQ(s.ters.size(), 1);
  ASSERT_EQ(s.conects.size(), 1);
  EXPECT_TRUE(s.hasCryst1);
  EXPECT_TRUE(s.hasEnd);
  EXPECT_EQ(s.records[8].kind, PDBOther);  // ANISOU
  EXPECT_EQ(s.records[9].kind, PDBAtom);
  EXPECT_EQ(s.records[9].index, 2);
  const PDBAtomRecord& ca = s.atoms[1];
  EXPECT_EQ(ca.name, "CA");
  EXPECT_EQ(ca.rawName, " CA ");
  EXPECT_EQ(ca.resName, "THR");
  EXPECT_EQ(ca.chainID, "A");
  EXPECT_EQ(ca.resSeq, 1);
  EXPECT_DOUBLE_EQ(ca.x, 16.967);
  EXPECT_DOUBLE_EQ(ca.tempFactor, 10.80);
  EXPECT_EQ(ca.element, "C");
  EXPECT_EQ(ca.lineNumber, 7);
  EXPECT_EQ(s.atoms[6].recordName, "HETATM");
  EXPECT_EQ(s.atoms[6].charge, "3+");
  EXPECT_EQ(s.conects[0].bondedSerials, (QList<int>{2, 4}));
  EXPECT_DOUBLE_EQ(s.cryst1.beta, 90.77);
  EXPECT_EQ(s.cryst1.sGroup, "P 1 21 1");
  EXPECT_EQ(s.cryst1.z, 2);
}

// Short fields with the same text share one string; changing one record's
// copy leaves the others alone, and characters beyond Latin-1 are kept.
TEST(PDBStructure, SharedShortFieldsStayIndependent) {
  const QString a = "ATOM      1  CA  ALA A   1      11.104   6.134  -6.504  1.00  0.00           C  ";
  PDBAtomRecord first = PDBStructure::parseAtomRecord(a, 0);
  PDBAtomRecord second = PDBStructure::parseAtomRecord(a, 1);
  EXPECT_EQ(first.name, "CA");
  EXPECT_EQ(first.rawName, " CA ");
  EXPECT_EQ(first.chainID, "A");
  first.name.append('X');
  first.resName[0] = 'G';
  EXPECT_EQ(first.name, "CAX");
  EXPECT_EQ(second.name, "CA");
  EXPECT_EQ(second.resName, "ALA");
  EXPECT_EQ(PDBStructure::parseAtomRecord(a, 2).resName, "ALA");

  QString wide = a;
  wide[17] = QChar(0x03A9);  // a residue name beyond Latin-1
  EXPECT_EQ(PDBStructure::parseAtomRecord(wide, 3).resName, QString(QChar(0x03A9)) + "LA");
  // A short line: the fields it does not reach are empty, not left over.
  const PDBAtomRecord cut = PDBStructure::parseAtomRecord("ATOM      2  N", 4);
  EXPECT_EQ(cut.name, "N");
  EXPECT_TRUE(cut.resName.isEmpty());
  EXPECT_TRUE(cut.element.isEmpty());
}

TEST(PDBStructure, ShortAndOddLines) {
  PDBAtomRecord bare = PDBStructure::parseAtomRecord("ATOM", 0);
  EXPECT_DOUBLE_EQ(bare.occupancy, 1.0);
  EXPECT_TRUE(bare.name.isEmpty());
  PDBAtomRecord cut = PDBStructure::parseAtomRecord("ATOM      2  CA  THR A   1      16.967  12.784   4.338", 0);
  EXPECT_DOUBLE_EQ(cut.occupancy, 1.0);
  EXPECT_DOUBLE_EQ(cut.tempFactor, 0.0);
  EXPECT_TRUE(cut.element.isEmpty());
  EXPECT_EQ(PDBStructure::parseAtomRecord("ATOM      2  C", 0).rawName, " C");
  EXPECT_EQ(PDBStructure::parseConectRecord("CONECT    1    2         4", 0).bondedSerials, (QList<int>{2, 4}));
  EXPECT_TRUE(PDBStructure::parseConectRecord("CONECT    1", 0).bondedSerials.isEmpty());
  EXPECT_EQ(PDBStructure::pdbIntField("ATOM  99999999999", 7, 17, -7), -7);
  EXPECT_EQ(PDBStructure::pdbField("abc", 5, 9), "");

  PDBStructure s = FromText("atom      1\nENDMDL\nEND   \nENDX\nCRYST1    1.000    2.000    3.000  90.00  90.00  90.00 P 1\n"
                            "CRYST1    4.000    5.000    6.000  90.00  90.00  90.00 P 1\n"
                            "ATOM      1  C   MOL A   1       1.000   2.000   3.000\n");
  EXPECT_EQ(s.records[0].kind, PDBOther);
  EXPECT_EQ(s.records[1].kind, PDBOther);
  EXPECT_EQ(s.records[2].kind, PDBEnd);
  EXPECT_EQ(s.records[3].kind, PDBOther);
  EXPECT_EQ(s.records[4].index, 0);
  EXPECT_EQ(s.records[5].index, 0);
  EXPECT_DOUBLE_EQ(s.cellA, 4.0);
  EXPECT_EQ(s.atoms.size(), 1);  // read after END
  EXPECT_TRUE(s.unreadLines.isEmpty());
}

// Atom lines whose coordinates cannot be read (a file cut off inside its last
// line, fields that are not numbers) give no atom; they are counted, and kept
// as plain lines that the writer puts back unchanged.
TEST(PDBStructure, AtomLinesWithoutCoordinatesAreCountedNotRead) {
  const QByteArray whole = "ATOM      1  N   THR A   1      17.047  14.099   3.625  1.00 13.79           N  ";
  const struct {
    QByteArray line;
    bool read;
  } rows[] = {
      {whole, true},
      {whole.left(54), true},   // ends after z: occupancy and the rest default
      {whole.left(53), false},  // z cut short
      {whole.left(45), false},  // cut inside y
      {"ATOM      1  C", false},
      {whole.left(38) + "     abc" + whole.mid(46), false},
      {whole.left(30) + "********" + whole.mid(38), false},  // an overflowing x
      {whole.left(38) + "     nan" + whole.mid(46), false},
      {whole.left(46) + "     inf" + whole.mid(54), false},
      {whole.left(30) + "    -inf" + whole.mid(38), false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.line.toStdString());
    PDBStructure s;
    s.readText("CRYST1   10.000   10.000   10.000  90.00  90.00  90.00 P 1\n" + whole + "\n" + row.line);
    EXPECT_EQ(s.atoms.size(), row.read ? 2 : 1);
    EXPECT_EQ(s.unreadLines, row.read ? QList<int>() : QList<int>{2});
    EXPECT_EQ(s.records.size(), 3);
    if (!row.read) {
      EXPECT_EQ(s.records[2].kind, PDBOther);
      EXPECT_TRUE(s.toText().contains(row.line + "\nEND\n"));
    }
  }
}

// The CRYST1 symbol of every group reads back as that group; the full
// monoclinic form and the "H" lattice are the ones PDB files use.
TEST(PDBStructure, SpaceGroupSymbolsReadBack) {
  const struct {
    int number;
    bool hexagonal;
    const char* symbol;
  } rows[] = {
      {1, false, "P 1"},         {4, false, "P 1 21 1"},     {14, false, "P 1 21/c 1"},
      {15, false, "C 1 2/c 1"},  {19, false, "P 21 21 21"},  {136, false, "P 42/m n m"},
      {146, true, "H 3"},        {146, false, "R 3"},        {166, true, "H -3 m"},
      {194, true, "P 63/m m c"}, {227, false, "F d -3 m"},   {0, false, "P 1"},
  };
  for (const auto& row : rows) EXPECT_EQ(PDBStructure::spaceGroupSymbol(row.number, row.hexagonal), row.symbol);
  for (int n = 1; n <= 230; ++n)
    for (bool hexagonal : {false, true}) {
      const QString symbol = PDBStructure::spaceGroupSymbol(n, hexagonal);
      EXPECT_LE(symbol.size(), 11) << n;  // the CRYST1 field
      EXPECT_EQ(PDBStructure::spaceGroupNumber(symbol), n) << symbol.toStdString();
    }
  EXPECT_EQ(PDBStructure::spaceGroupNumber("H 21"), 1);  // "H" is only the rhombohedral lattice
  EXPECT_EQ(PDBStructure::spaceGroupNumber("  p 21 21 21 "), 19);
  EXPECT_EQ(PDBStructure::spaceGroupNumber(""), 1);
}

TEST(PDBStructure, CellFromCryst1OrFromTheAtoms) {
  PDBStructure cube = FromText("CRYST1   10.000   10.000   10.000  90.00  90.00  90.00 P 1           1\n");
  double fx, fy, fz, x, y, z;
  cube.pdbToFractionalCoordinates(5, 5, 5, fx, fy, fz);
  EXPECT_NEAR(fx, 0.5, 1e-12);
  EXPECT_NEAR(fz, 0.5, 1e-12);
  cube.fractionalToPDBCoordinates(fx, fy, fz, x, y, z);
  EXPECT_NEAR(y, 5, 1e-12);

  // Atoms from x = -1 to 3 and no CRYST1: a = 4 + 2 x 2 = 8, shift 3.
  PDBStructure box = FromText(
      "ATOM      1  C   GLY A   1      -1.000   0.000   0.000  1.00  0.00           C\n"
      "ATOM      2  C   GLY A   1       3.000   0.000   0.000  1.00  0.00           C\n");
  EXPECT_TRUE(box.cellValid);
  EXPECT_FALSE(box.cellFromCryst1);
  EXPECT_DOUBLE_EQ(box.cellA, 8.0);
  EXPECT_DOUBLE_EQ(box.cellB, 5.0);
  EXPECT_DOUBLE_EQ(box.originShift.x, 3.0);
  box.pdbToFractionalCoordinates(1, 0, 0, fx, fy, fz);
  EXPECT_DOUBLE_EQ(fx, 0.5);

  PDBStructure empty = FromText("HEADER\n");
  EXPECT_FALSE(empty.cellValid);
  empty.pdbToFractionalCoordinates(5, 5, 5, fx, fy, fz);
  EXPECT_EQ(fx + fy + fz, 0.0);

  // A monoclinic cell converts both ways.
  PDBStructure crambin = FromText(kCrambin);
  crambin.pdbToFractionalCoordinates(17.047, 14.099, 3.625, fx, fy, fz);
  crambin.fractionalToPDBCoordinates(fx, fy, fz, x, y, z);
  EXPECT_NEAR(x, 17.047, 1e-9);
  EXPECT_NEAR(z, 3.625, 1e-9);
}

TEST(PDBStructure, ReadAndSaveGivesTheFileBack) {
  PDBStructure s = FromText(kCrambin);
  EXPECT_EQ(s.toText(), QByteArray(kCrambin));

  QTemporaryDir dir;
  const QString path = dir.filePath("crambin.pdb");
  ASSERT_TRUE(s.save(path));
  PDBStructure again(path);
  EXPECT_EQ(again.toText(), QByteArray(kCrambin));
  EXPECT_FALSE(s.save(dir.filePath("no/such/folder/x.pdb")));

  PDBStructure folder(dir.path());
  EXPECT_TRUE(folder.records.isEmpty());
  EXPECT_FALSE(folder.errorString.isEmpty());
  const QString fifo = dir.filePath("pipe.pdb");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  PDBStructure pipe;
  EXPECT_FALSE(pipe.read(fifo));
}

TEST(PDBStructure, WriterLayout) {
  PDBAtomRecord r;
  r.name = "CA";
  r.element = "C";
  r.x = -1000.0;
  EXPECT_EQ(PDBStructure::formatAtomName(r), " CA ");
  const QString line = PDBStructure::atomRecordToLine(r);
  EXPECT_TRUE(line.startsWith("ATOM      0  CA"));
  EXPECT_EQ(line.size(), 81);  // the wide coordinate pushes the rest on
  r.element = "CA";
  EXPECT_EQ(PDBStructure::formatAtomName(r), "CA  ");
  r.name = "CG12X";
  EXPECT_EQ(PDBStructure::formatAtomName(r), "CG12");
  r.rawName = "HG1 ";
  EXPECT_EQ(PDBStructure::formatAtomName(r), "HG1 ");

  PDBCONECTRecord c;
  c.serial = 1;
  EXPECT_EQ(PDBStructure::conectRecordToLine(c).size(), 11);
  c.bondedSerials = {2, 3, 4, 5, 6, 7};
  EXPECT_EQ(PDBStructure::conectRecordToLine(c).size(), 41);
  EXPECT_EQ(PDBStructure::fitField("abcdef", 3, Qt::AlignRight), "abc");
  EXPECT_EQ(PDBStructure::fitField("ab", 4, Qt::AlignRight), "  ab");

  // No END: one is added. Lines after END stay after it.
  EXPECT_EQ(FromText("REMARK x\n").toText(), QByteArray("REMARK x\nEND\n"));
  EXPECT_EQ(FromText("END\nREMARK after\n").toText(), QByteArray("END\nREMARK after\n"));
  // A CRYST1 given afterwards goes before the first atom line.
  PDBStructure late = FromText("REMARK a\nATOM      1  C   MOL A   1       1.000   2.000   3.000\n");
  late.cryst1.present = true;
  late.cryst1.a = late.cryst1.b = late.cryst1.c = 5;
  late.cryst1.alpha = late.cryst1.beta = late.cryst1.gamma = 90;
  late.hasCryst1 = true;
  QList<QByteArray> out = late.toText().split('\n');
  EXPECT_EQ(out[0], "REMARK a");
  EXPECT_TRUE(out[1].startsWith("CRYST1    5.000"));
  EXPECT_TRUE(out[2].startsWith("ATOM"));

  PDBStructure memory;
  memory.hasCryst1 = true;
  memory.cryst1 = late.cryst1;
  EXPECT_EQ(memory.toText(), PDBStructure::cryst1RecordToLine(late.cryst1).toLatin1() + "\nEND\n");
}

// A file is read a block at a time: what it gives must not depend on where the
// blocks end, so the same bytes read from disk and from memory give the same
// records. Lines longer than a block, carriage returns, a last line without a
// line feed and bytes of every value are among them.
TEST(PDBStructure, ReadingAFileGivesWhatReadingItsTextGives) {
  QByteArray text;
  const QByteArray atom = "ATOM      1  N   THR A   1      17.047  14.099   3.625  1.00 13.79           N  ";
  for (int i = 0; i < 6000; ++i) {
    QByteArray line = atom;
    line[12 + i % 4] = i % 256 == '\n' ? 'n' : char(i % 256);  // every other byte value somewhere in a name
    text += line;
    text += i % 7 == 0 ? "\r\n" : "\n";
    if (i % 1500 == 3) text += "REMARK " + QByteArray(70000 + i, 'x') + "\n";  // longer than a block
    if (i % 1000 == 5) text += "\n";
  }
  text += "TER       7      THR A   1";  // no line feed at the end
  QTemporaryDir dir;
  const QString path = WrittenFile(dir, "long.pdb", text);
  ASSERT_FALSE(path.isEmpty());

  PDBStructure fromFile(path), fromText;
  fromText.readText(text);
  ASSERT_EQ(fromFile.records.size(), fromText.records.size());
  EXPECT_EQ(fromFile.records.size(), 6000 + 4 + 6 + 1);
  for (qsizetype i = 0; i < fromText.records.size(); ++i) {
    ASSERT_EQ(fromFile.records[i].line, fromText.records[i].line) << i;
    ASSERT_EQ(fromFile.records[i].kind, fromText.records[i].kind) << i;
  }
  ASSERT_EQ(fromFile.atoms.size(), 6000);
  for (qsizetype i = 0; i < fromText.atoms.size(); ++i) ASSERT_EQ(fromFile.atoms[i].rawName, fromText.atoms[i].rawName);
  EXPECT_EQ(fromFile.ters.size(), 1);
  EXPECT_EQ(fromFile.toText(), fromText.toText());
  EXPECT_EQ(fromFile.records[1].line.size(), 80);  // the carriage return goes
}

namespace {

// Every field of two structures, records, lists and cell alike.
void ExpectSameStructure(const PDBStructure& a, const PDBStructure& b) {
  ASSERT_EQ(a.records.size(), b.records.size());
  for (qsizetype i = 0; i < a.records.size(); ++i) {
    ASSERT_EQ(a.records[i].kind, b.records[i].kind) << i;
    ASSERT_EQ(a.records[i].recordName, b.records[i].recordName) << i;
    ASSERT_EQ(a.records[i].line, b.records[i].line) << i;
    ASSERT_EQ(a.records[i].index, b.records[i].index) << i;
  }
  ASSERT_EQ(a.atoms.size(), b.atoms.size());
  for (qsizetype i = 0; i < a.atoms.size(); ++i) {
    const PDBAtomRecord &p = a.atoms[i], &q = b.atoms[i];
    ASSERT_TRUE(p.recordName == q.recordName && p.serial == q.serial && p.name == q.name && p.altLoc == q.altLoc &&
                p.resName == q.resName && p.chainID == q.chainID && p.resSeq == q.resSeq && p.iCode == q.iCode &&
                p.element == q.element && p.charge == q.charge && p.rawName == q.rawName && p.line == q.line &&
                p.lineNumber == q.lineNumber)
        << i;
    ASSERT_EQ(std::memcmp(&p.x, &q.x, sizeof p.x), 0) << i;  // bit for bit
    ASSERT_EQ(std::memcmp(&p.y, &q.y, sizeof p.y), 0) << i;
    ASSERT_EQ(std::memcmp(&p.z, &q.z, sizeof p.z), 0) << i;
    ASSERT_EQ(p.occupancy, q.occupancy) << i;
    ASSERT_EQ(p.tempFactor, q.tempFactor) << i;
  }
  ASSERT_EQ(a.ters.size(), b.ters.size());
  for (qsizetype i = 0; i < a.ters.size(); ++i) {
    EXPECT_EQ(a.ters[i].serial, b.ters[i].serial);
    EXPECT_EQ(a.ters[i].resName, b.ters[i].resName);
    EXPECT_EQ(a.ters[i].chainID, b.ters[i].chainID);
    EXPECT_EQ(a.ters[i].resSeq, b.ters[i].resSeq);
    EXPECT_EQ(a.ters[i].line, b.ters[i].line);
    EXPECT_EQ(a.ters[i].lineNumber, b.ters[i].lineNumber);
  }
  ASSERT_EQ(a.conects.size(), b.conects.size());
  for (qsizetype i = 0; i < a.conects.size(); ++i) {
    EXPECT_EQ(a.conects[i].serial, b.conects[i].serial);
    EXPECT_EQ(a.conects[i].bondedSerials, b.conects[i].bondedSerials);
    EXPECT_EQ(a.conects[i].lineNumber, b.conects[i].lineNumber);
  }
  EXPECT_EQ(a.hasCryst1, b.hasCryst1);
  EXPECT_EQ(a.cryst1.line, b.cryst1.line);
  EXPECT_EQ(a.cryst1.lineNumber, b.cryst1.lineNumber);
  EXPECT_EQ(a.cryst1.a, b.cryst1.a);
  EXPECT_EQ(a.cryst1.sGroup, b.cryst1.sGroup);
  EXPECT_EQ(a.hasEnd, b.hasEnd);
  EXPECT_EQ(a.unreadLines, b.unreadLines);
  EXPECT_EQ(a.cellValid, b.cellValid);
  EXPECT_EQ(a.cellA, b.cellA);
  EXPECT_EQ(a.cellB, b.cellB);
  EXPECT_EQ(a.cellC, b.cellC);
  EXPECT_EQ(a.originShift.x, b.originShift.x);
  EXPECT_EQ(a.originShift.z, b.originShift.z);
  EXPECT_EQ(a.toText(), b.toText());
}

// Two models of a small entry with every kind of line the reader tells apart,
// damaged atom lines, carriage returns, blank lines, record names behind
// blanks and two CRYST1 lines (the later counts); no line feed at the end.
QByteArray EveryKindOfLine() {
  return QByteArray(
      "HEADER    TEST ENTRY\n"
      "CRYST1   10.000   10.000   10.000  90.00  90.00  90.00 P 1           1\n"
      "MODEL        1\n"
      "ATOM      1  N   THR A   1      17.047  14.099   3.625  1.00 13.79           N  \n"
      "ATOM      2  CA  THR A   1      16.967  12.784   4.338  1.00 10.80           C  \r\n"
      "ANISOU    2  CA  THR A   1     1374   1235   1487    -11    -95    110       C  \n"
      "ATOM      3  C   THR A   1      15.685  12.7\n"
      "ATOM      4  O   THR A   1      15.268  abcdef   5.594  1.00  9.85           O  \n"
      "\n"
      "ATOM      5  OG1 THR A   1      19.334  12.829   4.463  1.00 15.06           O  \n"
      "TER       6      THR A   1\n"
      "HETATM    7 FE   HEM A 101      10.000 -10.000   2.500  0.50  0.00          FE3+\n"
      "HETATM    8  O   HOH W   1       1.000   2.000   3.000  1.00 20.00           O\r\n"
      "ENDMDL\n"
      "MODEL        2\n"
      "ATOM      1  N   THR A   1      17.147  14.199   3.725  1.00 13.79           N  \n"
      "ATOM      2  CA  THR A   1      \xe9.967  12.884   4.438  1.00 10.80           C  \n"
      "ATOM      3  CB  THR A   1      16.000  12.000   5.000  1.00 11.50\n"
      "TER       4      THR A   1\n"
      "ENDMDL\n"
      "CONECT    7    2    4\n"
      "CONECT    8\n"
      "CRYST1   20.000   21.000   22.000  90.00  95.00  90.00 P 1 21 1      2\n"
      "ATOM\n"
      " ATOM     9  CA  ALA B   2       1.000   2.000   3.000  1.00 20.00           C  \n"
      "  TER\n"
      "END\n"
      "REMARK  after the end");
}

}  // namespace

// A text cut anywhere, mid-record or on a line end, into runs parsed side by
// side gives the structure one pass over it gives.
TEST(PDBStructure, PartsParsedSideBySideGiveTheOnePassStructure) {
  const QByteArray text = EveryKindOfLine();
  PDBStructure whole;
  whole.readText(text);
  ASSERT_EQ(whole.unreadLines, QList<int>({6, 7, 16, 23}));  // 0-based: cut short, two fields no number, bare
  ASSERT_EQ(whole.atoms.size(), 8);
  ASSERT_EQ(whole.ters.size(), 3);
  ASSERT_EQ(whole.cryst1.b, 21.0);
  for (qsizetype cut = 0; cut <= text.size() + 1; ++cut) {
    SCOPED_TRACE(cut);
    PDBStructure parts;
    parts.readTextInParts(text, {cut});
    ExpectSameStructure(whole, parts);
    if (HasFatalFailure()) return;
  }
  // Three and four runs, with cuts that fall on the same line.
  for (qsizetype cut = 0; cut + 40 <= text.size(); cut += 7) {
    SCOPED_TRACE(cut);
    PDBStructure three, four;
    three.readTextInParts(text, {cut, cut + 40});
    four.readTextInParts(text, {cut, cut + 3, cut + 90});
    ExpectSameStructure(whole, three);
    ExpectSameStructure(whole, four);
    if (HasFatalFailure()) return;
  }
}

// A file large enough to be read in parts: the structure of one pass over its text.
TEST(PDBStructure, ALargeFileReadInPartsIsTheOnePassStructure) {
  QByteArray text = "CRYST1   90.000   90.000   90.000  90.00  90.00  90.00 P 1           1\n";
  const QByteArray kinds = EveryKindOfLine();
  for (int i = 0; text.size() < (qsizetype(3) << 20); ++i) {
    char line[100];
    std::snprintf(line, sizeof line, "%-6s%5d  CA  ALA %c%4d    %8.3f%8.3f%8.3f  1.00%6.2f           C  \n",
                  i % 5 ? "ATOM" : "HETATM", i % 100000, 'A' + i % 3, i % 10000, (i % 97) * 0.9, (i % 89) * 0.8,
                  (i % 83) * 0.7, 5.0 + (i % 991) / 10.0);
    text += line;
    if (i % 5000 == 17) text += kinds + "\n";
  }
  QTemporaryDir dir;
  const QString path = WrittenFile(dir, "large.pdb", text);
  ASSERT_FALSE(path.isEmpty());
  PDBStructure onePass, fromFile(path), halves;
  onePass.readTextInParts(text, {});
  ASSERT_GT(onePass.atoms.size(), 30000);
  ASSERT_FALSE(onePass.unreadLines.isEmpty());
  ExpectSameStructure(onePass, fromFile);
  halves.readTextInParts(text, {text.size() / 2});
  ExpectSameStructure(onePass, halves);
}

// The readers note nucleotide residues as they read: the note agrees with a
// look through the atoms, wherever the one nucleotide stands (first, last, on
// either side of a cut), whichever way the text is read, and among residues
// whose names only look alike.
TEST(PDBStructure, ReadersNoteNucleotideResiduesAsALookThroughFindsThem) {
  const char* residues[] = {"ALA", "DAL", "HOH", "ALA", "ASN", "THR", "GLY"};
  for (int at : {-1, 0, 3, 6}) {
    for (const char* nucleotide : {" DT", "  U", "DTT"}) {
      QByteArray text;
      for (int i = 0; i < 7; ++i) {
        char line[100];
        const char* name = i == at ? nucleotide : residues[i];
        std::snprintf(line, sizeof line, "ATOM  %5d  P   %3s A%4d    %8.3f%8.3f%8.3f  1.00 20.00           P  \n", i + 1,
                      name, i + 1, 1.0 * i, 2.0, 3.0);
        text += line;
      }
      const bool expected = at >= 0 && std::strcmp(nucleotide, "DTT") != 0;
      for (qsizetype cut : {qsizetype(-1), qsizetype(0), qsizetype(81 * 3), qsizetype(81 * 3 + 5), text.size()}) {
        SCOPED_TRACE(testing::Message() << "at " << at << " " << nucleotide << " cut " << cut);
        PDBStructure read;
        if (cut < 0) read.readText(text);
        else read.readTextInParts(text, {cut});
        ASSERT_EQ(read.atoms.size(), 7);
        EXPECT_EQ(read.nucleotideResidues, expected ? 1 : 0);
        PDBStructure looked(read);
        looked.nucleotideResidues = -1;
        EXPECT_EQ(looked.holdsNucleotides(), expected);
        EXPECT_EQ(read.holdsNucleotides(), expected);
      }
    }
  }
  EXPECT_FALSE(PDBStructure().holdsNucleotides());
  EXPECT_TRUE(PDBStructure::IsNucleotideResidue(QStringLiteral(" DG ")));
  EXPECT_FALSE(PDBStructure::IsNucleotideResidue(QStringLiteral("DU")));
  EXPECT_FALSE(PDBStructure::IsNucleotideResidue(QStringLiteral("T")));
}

// Odd bytes in fixed columns: each byte is one Latin-1 character; tabs and the
// Latin-1 blanks (no-break space, NEL) count as white space around a field; a
// NUL inside a number makes it no number.
TEST(PDBStructure, OddBytesInFields) {
  QByteArray line = "ATOM      1  N   THR A   1      17.047  14.099   3.625  1.00 13.79           N  ";
  line[13] = '\xe9';  // the name "N" becomes "\xe9" in Latin-1
  line[14] = ' ';
  line[12] = '\xa0';
  line[15] = '\x85';
  line.replace(54, 6, "\t 0.50");
  line.replace(60, 6, "1\0.5  ", 6);
  line[76] = '\t';
  PDBStructure s;
  s.readText(line + "\n");
  ASSERT_EQ(s.atoms.size(), 1);
  const PDBAtomRecord& a = s.atoms[0];
  EXPECT_EQ(a.name, QString(QChar(0xe9)));
  EXPECT_EQ(a.rawName, QString(QChar(0xa0)) + QChar(0xe9) + " " + QChar(0x85));
  EXPECT_DOUBLE_EQ(a.occupancy, 0.5);
  EXPECT_DOUBLE_EQ(a.tempFactor, 0.0);  // the default: "1\0.5" is no number
  EXPECT_EQ(a.element, "N");
  EXPECT_EQ(s.toText().left(16), QByteArray("ATOM      1 \xa0\xe9 \x85", 16));

  // A NUL in a coordinate: the line is kept, and gives no atom.
  QByteArray cut = "ATOM      1  N   THR A   1      17.047  14.099   3.625";
  cut[40] = '\0';
  s.readText(cut);
  EXPECT_TRUE(s.atoms.isEmpty());
  EXPECT_EQ(s.unreadLines, QList<int>{0});
  EXPECT_EQ(s.records[0].line.size(), 54);
}

// Coordinates as PDB files write them are converted exactly: the same double
// as a general correctly rounded conversion, the sign of a negative zero kept.
TEST(PDBStructure, CoordinatesConvertExactly) {
  std::mt19937 random(99);
  std::uniform_int_distribution<int> digits(0, 9999999);
  for (int i = 0; i < 20000; ++i) {
    char field[16];
    const int decimals = i % 4;
    const int value = digits(random) * (i % 2 ? -1 : 1) / int(std::pow(10, i % 3));
    std::snprintf(field, sizeof field, "%8.*f", decimals, value / std::pow(10.0, decimals));
    const QString line = "ATOM      1  N   THR A   1    " + QString::fromLatin1(field).left(8) + "   0.000   0.000";
    const double x = PDBStructure::parseAtomRecord(line, 0).x;
    EXPECT_EQ(x, QByteArray(field).left(8).trimmed().toDouble()) << field;
  }
  for (const char* text : {"  -0.000", "      -0", "   -0.00"}) {
    const QString line = "ATOM      1  N   THR A   1    " + QString::fromLatin1(text) + "   0.000   0.000";
    const double x = PDBStructure::parseAtomRecord(line, 0).x;
    EXPECT_EQ(x, 0.0);
    EXPECT_TRUE(std::signbit(x)) << text;
  }
  // Forms outside the fixed-point one still read as numbers.
  const struct {
    const char* field;
    double value;
  } rows[] = {{"   1.5e2", 150.0}, {"     .25", 0.25}, {"      7.", 7.0}, {"  +3.125", 3.125}, {"1234.5678", 1234.567}};
  for (const auto& row : rows) {
    const QString line = "ATOM      1  N   THR A   1    " + QString::fromLatin1(row.field).left(8) + "   0.000   0.000";
    EXPECT_EQ(PDBStructure::parseAtomRecord(line, 0).x, row.value) << row.field;
  }
  EXPECT_EQ(PDBStructure::pdbDoubleField("x 1234567890.1234567", 2, 20, -1), 1234567890.1234567);
}

// Numeric fields read from a file's bytes give what strtod / strtol give for
// the whole field, bit for bit; a field that is no whole number leaves the
// line unread (a coordinate) or gives the default (a serial).
TEST(PDBStructure, FieldsOfAFileReadAsTheCLibraryReadsThem) {
  const struct {
    const char* x;  // columns 31-38
    bool reads;
  } coordinates[] = {
      {"   1.000", true},  {"  -0.000", true},  {"       0", true},  {"      -0", true},  {"-999.999", true},
      {"9999.999", true},  {"12345678", true},  {"0.000001", true},  {"-0.00001", true},  {"00000.10", true},
      {"1.000   ", true},  {" 1.00   ", true},  {"     .25", true},  {"    -.25", true},  {"      7.", true},
      {"  +3.125", true},  {"   1.5e2", true},  {" 1.5E-03", true},  {"\t  2.500", true}, {"  2.500\t", true},
      {" 1 .5   ", false}, {"  1.5.2 ", false}, {"   -    ", false}, {"  --1.0 ", false}, {"  +-1.0 ", false},
      {"     nan", false}, {"    -inf", false}, {"  0x1p3 ", false}, {"  12 345", false}, {"        ", false},
      {"   1e400", false}, {"   .    ", false}, {"    1.5-", false}, {"  1,500 ", false}, {"   1.5e ", false},
  };
  const struct {
    const char* serial;  // columns 7-11
  } serials[] = {{"    1"}, {"99999"}, {"-9999"}, {"   -0"}, {"  +5 "}, {" 1 2 "}, {"  -  "}, {"     "}, {"00042"}, {" 7.0 "}};
  QByteArray text;
  std::vector<std::pair<const char*, const char*>> fields;
  std::mt19937 random(7);
  auto line = [&](const char* serial, const char* x) {
    char y[16];
    // A random coordinate as writers put it, with up to seven digits.
    const int decimals = static_cast<int>(random() % 4);
    std::snprintf(y, sizeof y, "%8.*f", decimals, (static_cast<int>(random() % 19999999) - 9999999) / std::pow(10.0, 3));
    text += "ATOM  " + QByteArray(serial) + "  N   THR A   1    " + QByteArray(x) + QByteArray(y).right(8) +
            "   3.625  1.00 13.79           N  \n";
    fields.emplace_back(serial, x);
  };
  for (const auto& c : coordinates) ASSERT_EQ(std::strlen(c.x), 8u) << c.x;
  for (int i = 0; i < 4000; ++i) {
    const auto& c = coordinates[size_t(i) % std::size(coordinates)];
    line(serials[size_t(i) % std::size(serials)].serial, c.x);
  }
  PDBStructure one, parts;
  one.readText(text);
  parts.readTextInParts(text, {text.size() / 3, 2 * text.size() / 3});
  for (const PDBStructure* s : {&one, &parts}) {
    ASSERT_EQ(s->records.size(), qsizetype(fields.size()));
    for (size_t i = 0; i < fields.size(); ++i) {
      const auto& c = coordinates[i % std::size(coordinates)];
      SCOPED_TRACE(testing::Message() << "line " << i << " x '" << c.x << "' serial '" << fields[i].first << "'");
      const PDBRecordEntry& entry = s->records[qsizetype(i)];
      ASSERT_EQ(entry.kind == PDBAtom, c.reads);
      if (!c.reads) continue;
      const PDBAtomRecord& atom = s->atoms[entry.index];
      char* end = nullptr;
      const double x = std::strtod(c.x, &end);
      const double read = atom.x;
      EXPECT_EQ(std::memcmp(&read, &x, sizeof x), 0) << read << " " << x;
      const QByteArray yField = entry.line.mid(38, 8).toLatin1();
      const double y = std::strtod(yField.constData(), &end);
      EXPECT_EQ(std::memcmp(&atom.y, &y, sizeof y), 0) << yField.constData();
      const long serial = std::strtol(fields[i].first, &end, 10);
      const bool whole = end != fields[i].first && QByteArray(end).trimmed().isEmpty();
      EXPECT_EQ(atom.serial, whole ? serial : 0);
    }
  }
  ExpectSameStructure(one, parts);
}

namespace {

// A random field of `width` columns: mostly numbers as writers put them
// (right or left aligned, some with a sign, a point or leading zeros), the
// rest any mix of blanks, signs, points and digits.
std::string RandomNumberField(std::mt19937& random, int width) {
  std::string field;
  if (random() % 4 != 0) {
    std::string number;
    if (random() % 3 == 0) number += random() % 5 ? '-' : '+';
    const int whole = 1 + static_cast<int>(random() % 4), decimals = static_cast<int>(random() % 5) - 1;
    for (int i = 0; i < whole; ++i) number += char('0' + random() % 10);
    if (decimals >= 0) number += '.';
    for (int i = 0; i < decimals; ++i) number += char('0' + random() % 10);
    number = number.substr(0, size_t(width));
    const std::string blanks(size_t(width) - number.size(), ' ');
    field = random() % 8 ? blanks + number : number + blanks;
  } else {
    const char alphabet[] = "  -+.0123456789";
    for (int i = 0; i < width; ++i) field += alphabet[random() % (sizeof alphabet - 1)];
  }
  return field;
}

// What the C library reads in a whole field: false unless a number takes
// it all but blanks around.
bool StrtodField(const std::string& field, double& value) {
  char* end = nullptr;
  value = std::strtod(field.c_str(), &end);
  if (end == field.c_str()) return false;
  for (; *end; ++end)
    if (*end != ' ') return false;
  return true;
}

}  // namespace

// Random coordinates and occupancies against strtod, bit for bit: a
// coordinate that is no whole number leaves the line unread, such an
// occupancy gives the default 1.
TEST(PDBStructure, RandomFieldsReadAsStrtodReadsThem) {
  std::mt19937 random(2024);
  QByteArray text;
  std::vector<std::pair<std::string, std::string>> fields;  // x, occupancy
  for (int i = 0; i < 30000; ++i) {
    const std::string x = RandomNumberField(random, 8), occupancy = RandomNumberField(random, 6);
    text += "ATOM      1  N   THR A   1    " + QByteArray(x.c_str()) + "  14.099   3.625" +
            QByteArray(occupancy.c_str()) + " 13.79           N  \n";
    fields.emplace_back(x, occupancy);
  }
  PDBStructure one, parts;
  one.readText(text);
  parts.readTextInParts(text, {text.size() / 2});
  int read = 0;
  for (const PDBStructure* s : {&one, &parts}) {
    ASSERT_EQ(s->records.size(), qsizetype(fields.size()));
    for (size_t i = 0; i < fields.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "x '" << fields[i].first << "' occupancy '" << fields[i].second << "'");
      double x = 0, occupancy = 0;
      const bool whole = StrtodField(fields[i].first, x);
      const PDBRecordEntry& entry = s->records[qsizetype(i)];
      ASSERT_EQ(entry.kind == PDBAtom, whole);
      if (!whole) continue;
      ++read;
      const PDBAtomRecord& atom = s->atoms[entry.index];
      EXPECT_EQ(std::memcmp(&atom.x, &x, sizeof x), 0) << atom.x;
      if (!StrtodField(fields[i].second, occupancy)) occupancy = 1.0;
      EXPECT_EQ(std::memcmp(&atom.occupancy, &occupancy, sizeof occupancy), 0) << atom.occupancy;
    }
  }
  EXPECT_GT(read, 2 * 20000);  // most fields are numbers
}

// The lines of a file read in parts share their characters; a line kept after
// its structure is gone stays whole, and changing one changes no other.
TEST(PDBStructure, LinesKeptAfterTheirStructureStayWhole) {
  QByteArray text;
  for (int i = 0; text.size() < (qsizetype(2) << 20); ++i) {
    char line[100];
    std::snprintf(line, sizeof line, "ATOM  %5d  CA  ALA A%4d    %8.3f%8.3f%8.3f  1.00 20.00           C  \n", i % 100000,
                  i % 10000, (i % 97) * 0.9, 2.0, 3.0);
    text += line;
  }
  QString first, second, last;
  {
    PDBStructure s;
    s.readTextInParts(text, {text.size() / 2});
    first = s.records[0].line;
    second = s.records[1].line;
    last = s.atoms.last().line;
  }
  const QString expectedFirst = QString::fromLatin1(text.left(80));
  const QString expectedSecond = QString::fromLatin1(text.mid(81, 80));
  const QString expectedLast = QString::fromLatin1(text.right(81).left(80));
  EXPECT_EQ(first, expectedFirst);
  EXPECT_EQ(last, expectedLast);
  EXPECT_EQ(first.utf16()[first.size()], 0);
  first.append(QString(300, QChar('x')));
  EXPECT_EQ(first, expectedFirst + QString(300, QChar('x')));
  EXPECT_EQ(second, expectedSecond);
  second.clear();
  first.replace(0, 4, QStringLiteral("HETATM"));
  first.append(QString(500, QChar('y')));
  EXPECT_EQ(first, "HETATM" + expectedFirst.mid(4) + QString(300, QChar('x')) + QString(500, QChar('y')));
  EXPECT_EQ(last, expectedLast);
  last.prepend(QStringLiteral("REMARK "));
  EXPECT_EQ(last, "REMARK " + expectedLast);
}

// Names are shared between records, but a file of more distinct names than
// are kept for sharing still reads every name right, and readers on two
// threads at once agree.
TEST(PDBStructure, ManyDistinctNamesAndTwoReaders) {
  QByteArray text;
  char line[100];
  for (int i = 0; i < 40000; ++i) {
    std::snprintf(line, sizeof line, "HETATM%5d %c%c%c%c X%02d A   1       1.000   2.000   3.000  1.00  0.00          %c%c\n",
                  i % 100000, 'A' + i % 26, 'A' + i / 26 % 26, 'A' + i / 676 % 26, '0' + i / 17576 % 10, i % 97,
                  'A' + i % 23, 'a' + i % 19);
    text += line;
  }
  const qsizetype length = text.indexOf('\n') + 1;
  auto check = [&text, length](bool* ok) {
    PDBStructure s;
    s.readText(text);
    *ok = s.atoms.size() == 40000;
    for (int i = 0; *ok && i < 40000; ++i) {
      const PDBAtomRecord& a = s.atoms[i];
      const char* line = text.constData() + i * length;
      *ok = a.name == QLatin1String(line + 12, 4) && a.rawName == a.name &&
            a.resName == QLatin1String(line + 17, 3) && a.element == QLatin1String(line + 76, 2);
    }
  };
  bool first = false, second = false;
  std::thread other(check, &second);
  check(&first);
  other.join();
  EXPECT_TRUE(first);
  EXPECT_TRUE(second);
}

// ---- the structure-file record

TEST(PDBRecord, ElementsTagsAndCell) {
  auto line = [](const char* name, const char* element, double b = 0) {
    char text[100];
    std::snprintf(text, sizeof text, "ATOM      1 %-4s GLY A   1       1.000   2.000   3.000  1.00%6.2f          %2s", name,
                  b, element);
    return QString::fromLatin1(text);
  };
  struct Case {
    const char* name;
    const char* element;
    int Z;
    const char* tag;
  } cases[] = {{" CA ", "", 6, "A"}, {"CA  ", "", 20, ""}, {"1HB ", "", 1, ""}, {"FE1 ", "FE", 26, ""},
               {" OG1", "", 8, "G1"}, {"XX  ", "XX", 6, ""}, {"    ", "", 6, ""}};
  PDBStructure s;
  s.hasCryst1 = true;
  s.cryst1 = PDBStructure::parseCryst1Record(
      "CRYST1   10.000   11.000   12.000  90.00  90.00  90.00 P 21 21 21    4", 0);
  for (const Case& c : cases) s.atoms.append(PDBStructure::parseAtomRecord(line(c.name, c.element), 0));
  s.atoms.append(PDBStructure::parseAtomRecord(line(" N  ", "N", 0.01), 0));
  TStrandelDataRec record(&s);
  ASSERT_TRUE(record.valid);
  EXPECT_STREQ(record.title, "PDB Structure File");
  EXPECT_EQ(record.spaceGroup, 19);
  EXPECT_EQ(record.symmetryOperatorCount, 1);
  EXPECT_STREQ(record.symmetryOperators[0], "x,y,z");
  EXPECT_FLOAT_EQ(record.b, 11.0f);
  ASSERT_EQ(record.atomCount, 8);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(record.atoms[i].atomicNumber, cases[i].Z) << cases[i].name;
    EXPECT_STREQ(record.atoms[i].name, cases[i].tag) << cases[i].name;
  }
  EXPECT_DOUBLE_EQ(record.atoms[0].debyeWaller, 0.5);
  EXPECT_DOUBLE_EQ(record.atoms[7].debyeWaller, 0.01);
  EXPECT_NEAR(record.atoms[0].x, 0.1, 1e-12);
  EXPECT_NEAR(record.atoms[0].z, 0.25, 1e-12);
}

// In the crystal's order the atoms go by element, then by type (element and
// factor, numbered by first appearance in the element order). A large entry is
// worked out in parts cut at element boundaries: the order and the types must be
// those of one pass, wherever the boundaries fall and however many types each
// element has.
TEST(PDBRecord, CrystalOrderOfALargeEntryIsThatOfOnePass) {
  struct Case {
    const char* name;
    std::function<int(int)> element;  // symbol index of the atom with this serial
    std::function<double(int)> factor;
  };
  const char* symbols[] = {" C", " N", " O", " S", "FE"};
  const int numbers[] = {6, 7, 8, 16, 26};
  const Case cases[] = {
      {"mixed, a factor for nearly every atom", [](int i) { return (i * 7) % 10 < 6 ? 0 : (i * 7) % 10 < 8 ? 1 : 2; },
       [](int i) { return 8.0 + (i * 37 % 5000) / 100.0; }},
      {"one element nearly everywhere", [](int i) { return i % 97 == 0 ? 4 : i % 89 == 0 ? 3 : 0; },
       [](int i) { return 10.0 + (i % 13) * 0.25; }},
      {"one element only", [](int) { return 2; }, [](int i) { return 20.0 + (i * 53 % 6000) / 100.0; }},
      {"the heaviest first, no factors", [](int i) { return i < 30000 ? 4 - i % 2 : i % 3; }, [](int) { return 0.0; }},
  };
  constexpr int kAtoms = 45000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = "CRYST1  300.000  300.000  300.000  90.00  90.00  90.00 P 1           1\n";
    std::vector<int> z;
    std::vector<double> factor;
    for (int serial = 1; serial <= kAtoms; ++serial) {
      const int e = c.element(serial);
      const double b = std::round(c.factor(serial) * 100.0) / 100.0;
      char line[100];
      std::snprintf(line, sizeof line, "HETATM%5d  X   UNK A%4d    %8.3f%8.3f%8.3f  1.00%6.2f          %2s\n",
                    serial % 100000, serial % 10000, (serial % 97) * 3.0, (serial / 97 % 97) * 3.0,
                    (serial / 9409) * 3.0, b, symbols[e]);
      text += line;
      z.push_back(numbers[e]);
      factor.push_back(b == 0.0 ? 0.5 : b);
    }
    PDBStructure s = FromText(text.c_str());
    ASSERT_EQ(s.atoms.size(), kAtoms);
    TStrandelDataRec record(&s, true);
    ASSERT_TRUE(record.valid);
    ASSERT_TRUE(record.atomsInCrystalOrder);
    ASSERT_EQ(record.atomCount, kAtoms);
    // One pass: a stable sort by element, types numbered in that order, a stable sort by type.
    std::vector<int> order(kAtoms);
    for (int j = 0; j < kAtoms; ++j) order[static_cast<size_t>(j)] = j;
    std::stable_sort(order.begin(), order.end(), [&](int p, int q) { return z[static_cast<size_t>(p)] < z[static_cast<size_t>(q)]; });
    std::map<std::pair<int, double>, int> kinds;
    std::vector<int> type(kAtoms);
    for (int j : order) {
      const auto key = std::make_pair(z[static_cast<size_t>(j)], factor[static_cast<size_t>(j)]);
      type[static_cast<size_t>(j)] = kinds.emplace(key, static_cast<int>(kinds.size()) + 1).first->second;
    }
    std::stable_sort(order.begin(), order.end(), [&](int p, int q) { return type[static_cast<size_t>(p)] < type[static_cast<size_t>(q)]; });
    EXPECT_EQ(record.atomTypeCount, static_cast<int16_t>(kinds.size()));
    for (int k = 0; k < kAtoms; ++k) {
      const TAtom& atom = record.atoms[k];
      const int j = order[static_cast<size_t>(k)];
      ASSERT_EQ(atom.basisIndex, j) << k;
      ASSERT_EQ(atom.atomType, type[static_cast<size_t>(j)]) << k;
      ASSERT_EQ(atom.atomicNumber, z[static_cast<size_t>(j)]) << k;
      ASSERT_EQ(atom.debyeWaller, factor[static_cast<size_t>(j)]) << k;
    }
  }
}

// The naming fields of many atoms repeat: each atom still gets what its own
// fields give, wherever its combination comes first, also for records edited in
// memory (a name that does not match its field, a name longer than a field).
TEST(PDBRecord, RepeatedNamesEachReadByTheirOwnFields) {
  LoadAtomData();
  ASSERT_EQ(gAtomDataList.size(), 94) << "the element file must load from the bundle";
  struct Case {
    const char* rawName;
    const char* name;
    const char* element;
    int Z;
    const char* tag;
  } cases[] = {{" CA ", "CA", "", 6, "A"},         {"CA  ", "CA", "", 20, ""},   {" OG1", "OG1", "", 8, "G1"},
               {"FE1 ", "FE1", "FE", 26, ""},     {" CA ", "CAX", "", 6, "AX"}, {" CA ", "CA", " C", 6, ""},
               {"CALC", "CALCIUM1", "", 20, "LCIU"}, {"    ", "", "", 6, ""},    {"1HB ", "1HB", "", 1, ""},
               {"SE  ", "SE", "SE", 34, ""}};
  const int kinds = static_cast<int>(sizeof cases / sizeof cases[0]);
  PDBStructure s;
  s.hasCryst1 = true;
  s.cryst1 = PDBStructure::parseCryst1Record("CRYST1   10.000   11.000   12.000  90.00  90.00  90.00 P 1           1", 0);
  std::vector<int> order;
  for (int round = 0; round < 3; ++round)
    for (int k = 0; k < kinds; ++k) order.push_back(round == 1 ? kinds - 1 - k : (k * 3 + round) % kinds);
  for (int k : order) {
    PDBAtomRecord r = PDBStructure::parseAtomRecord(
        "ATOM      1  N   GLY A   1       1.000   2.000   3.000  1.00  0.00", 0);
    r.rawName = QString::fromLatin1(cases[k].rawName);
    r.name = QString::fromLatin1(cases[k].name);
    r.element = QString::fromLatin1(cases[k].element);
    s.atoms.append(r);
  }
  TStrandelDataRec record(&s);
  ASSERT_TRUE(record.valid);
  ASSERT_EQ(record.atomCount, static_cast<int>(order.size()));
  for (std::size_t i = 0; i < order.size(); ++i) {
    const Case& c = cases[order[i]];
    const TAtom& atom = record.atoms[i];
    EXPECT_EQ(atom.atomicNumber, c.Z) << c.name << " at " << i;
    EXPECT_STREQ(atom.name, c.tag) << c.name << " at " << i;
    EXPECT_STREQ(atom.symbol, ElementSymbol(c.Z)) << c.name;
    // Radius and colour of the element's entry in the element table.
    EXPECT_FLOAT_EQ(static_cast<float>(atom.radius), atomicRadius(c.Z)) << c.name;
    TAtom fresh;
    fresh.symbol = ElementSymbol(c.Z);
    SetCovalentRadiusAndColor(&fresh);
    EXPECT_TRUE(atom.color == fresh.color) << c.name;
  }
}

// Chains of residues as deposited files give them, with their temperature
// factors; the record against the PDB text: element, position, factor, and types
// numbered by a search of the types found so far (same element, equal factor).
TEST(PDBRecord, ChainsOfResiduesWithTheirTypes) {
  struct Chain {
    const char* name;
    int residues;
    bool elementColumn;
    std::function<double(int)> factor;  // of the atom with this serial number
  };
  const Chain chains[] = {
      {"no factors", 40, true, [](int) { return 0.0; }},
      {"repeating two-decimal factors", 675, true, [](int i) { return 8.0 + (i * 37 % 500) / 100.0; }},
      {"a factor for every atom", 300, true, [](int i) { return 5.0 + i / 100.0; }},
      {"names only", 120, false, [](int i) { return 10.0 + (i % 7) * 0.35; }},
      // Enough atoms for the conversion to run in parts.
      {"a long chain", 3000, true, [](int i) { return 8.0 + (i * 37 % 500) / 100.0; }},
      {"a long chain of names only", 3000, false, [](int i) { return 10.0 + (i % 7) * 0.35; }},
  };
  const char* names[] = {" N  ", " CA ", " C  ", " O  ", " CB ", " OG1", " CG2"};
  const int Z[] = {7, 6, 6, 8, 6, 8, 6};
  for (const Chain& c : chains) {
    SCOPED_TRACE(c.name);
    QString text = "CRYST1   80.000   90.000  100.000  90.00  90.00  90.00 P 1           1\n";
    std::vector<std::array<double, 4>> expected;  // x, y, z, factor
    std::vector<int> z;
    int serial = 0;
    for (int r = 0; r < c.residues; ++r)
      for (int a = 0; a < 7; ++a) {
        ++serial;
        const double x = 0.5 + (r % 50) * 1.5 + 0.3 * a, y = 2.0 + 1.1 * a, zz = 1.0 + (r / 50) * 4.0;
        const double b = std::round(c.factor(serial) * 100.0) / 100.0;
        char line[100];
        std::snprintf(line, sizeof line, "ATOM  %5d %4s THR A%4d    %8.3f%8.3f%8.3f  1.00%6.2f          %2s\n",
                      serial, names[a], r + 1, x, y, zz, b, c.elementColumn ? (a == 3 || a == 5 ? " O" : a ? " C" : " N") : "");
        text += QString::fromLatin1(line);
        expected.push_back({x, y, zz, b == 0.0 ? 0.5 : b});
        z.push_back(Z[a]);
      }
    PDBStructure s = FromText(text.toLatin1().constData());
    TStrandelDataRec record(&s);
    ASSERT_TRUE(record.valid);
    ASSERT_EQ(record.atomCount, serial);
    std::vector<std::pair<int, double>> types;  // atomic number, factor
    for (int i = 0; i < record.atomCount; ++i) {
      const TAtom& atom = record.atoms[i];
      ASSERT_EQ(atom.atomicNumber, z[i]) << i;
      EXPECT_NEAR(atom.x, expected[i][0] / 80.0, 1e-9) << i;
      EXPECT_NEAR(atom.y, expected[i][1] / 90.0, 1e-9) << i;
      EXPECT_NEAR(atom.z, expected[i][2] / 100.0, 1e-9) << i;
      ASSERT_EQ(atom.debyeWaller, expected[i][3]) << i;
      std::size_t t = 0;
      while (t < types.size() && !(types[t].first == z[i] && types[t].second == atom.debyeWaller)) ++t;
      if (t == types.size()) types.emplace_back(z[i], atom.debyeWaller);
      ASSERT_EQ(atom.atomType, static_cast<int32_t>(t + 1)) << i;
    }
    EXPECT_EQ(record.atomTypeCount, static_cast<int16_t>(types.size()));
  }
}

TEST(PDBRecord, WithoutCryst1AndRefusals) {
  PDBStructure crambin = FromText(kCrambin);
  crambin.hasCryst1 = false;
  TStrandelDataRec boxed(&crambin);
  ASSERT_TRUE(boxed.valid);
  EXPECT_EQ(boxed.spaceGroup, 1);
  EXPECT_FLOAT_EQ(boxed.gamma, 90.0f);
  for (int i = 0; i < boxed.atomCount; ++i) {
    EXPECT_GT(boxed.atoms[i].x, 0.0);
    EXPECT_LT(boxed.atoms[i].y, 1.0);
  }

  ScriptedMessages().clear();
  TStrandelDataRec none(static_cast<PDBStructure*>(nullptr));
  EXPECT_FALSE(none.valid);
  EXPECT_EQ(ScriptedMessages().messages().size(), 1u);

  PDBStructure flat = FromText("CRYST1    0.000    0.000    0.000  90.00  90.00  90.00 P 1           1\n"
                               "ATOM      1  C   GLY A   1       1.000   2.000   3.000  1.00  0.00           C\n");
  TStrandelDataRec zero(&flat);
  EXPECT_FALSE(zero.valid);
  EXPECT_STREQ(zero.title, "PDB Structure File");
}
