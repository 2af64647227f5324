// The values of a loop as the model keeps them: the loop reader takes plain
// words straight from the text, so each case is checked against what the
// tokenizer itself makes of the same words, and messages after the loop must
// still carry the right line.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cif/CifDataBlock.h"
#include "cif/CifFile.h"
#include "cif/CifFileIo.h"
#include "tests/cif/CifTestSupport.h"

namespace {
using Values = std::vector<std::pair<std::string, int>>;  // text, status

const char* const kHead = "data_t\nloop_\n_a.x\n_a.y\n";

// The values the tokenizer reads from the text, up to the first token that is
// not a value, each cut at a zero byte as a value's text is.
Values Tokens(const std::string& body) {
  CifFileIo io;
  EXPECT_EQ(io.OpenBuffer(body.data(), body.size(), "body.cif"), 1);
  CifDataBlock block;
  Values out;
  while (io.GetNextCifToken(&block, nullptr) == kCifTokenValue) {
    std::string text(io._token._text, io._token._length);
    out.emplace_back(io._valueStatus == 0 ? text.substr(0, text.find('\0')) : std::string(), io._valueStatus);
  }
  return out;
}

// The values of _a.x and _a.y, row by row.
Values Model(const CifDataBlock& b) {
  Values out;
  int c = b.GetIndex("a");
  if (c < 0) return out;
  const CifCategory& cat = b._categories._data[c];
  int ix = cat.GetIndex("x"), iy = cat.GetIndex("y");
  if (ix < 0 || iy < 0) return out;
  const CifDataItem* x = &cat._items._data[ix];
  const CifDataItem* y = &cat._items._data[iy];
  if (!x || !y) return out;
  for (unsigned int r = 0; r < x->_itemValues._count && r < y->_itemValues._count; ++r)
    for (const CifDataItem* item : {x, y}) {
      const CifItemValue& v = item->_itemValues._data[r];
      out.emplace_back(v._status == 0 ? Text(v._valueText) : std::string(), v._status);
    }
  return out;
}
}  // namespace

TEST(CifLoopValues, AsTheTokenizerReadsThem) {
  struct Case {
    const char* name;
    std::string body;
  } cases[] = {
      {"blanks, tabs and line feeds", "1 2\n\t3\t\t4\n\n\n5    6\n"},
      {"null and not appropriate", "? 1\n. 2\n?x .5\n'?' \".\"\n"},
      {"words like reserved words", "dataset loopy\nsave glob\nincl datum\nDATASET l\n"},
      {"comments between values", "1 # one\n2 #two\n# a line\n3\n4#not a comment\n"},
      {"quoted and text fields among words", "a 'b c'\n;\nfield\n; d\n\"e\" f\n"},
      {"zero and high bytes", std::string("a\0b c\xff\nd\0 e\n", 12)},
      {"no line feed at the end", "1 2\n3 4"},
      {"long words", std::string(40, 'x') + " " + std::string(300, 'y') + "\n"},
      {"words about the length copied while scanned",
       std::string(63, 'a') + " " + std::string(64, 'b') + "\n" + std::string(65, 'c') + " " + std::string(66, 'd') + "\n" +
           std::string(64, 'e') + "\n" + std::string(64, 'f')},
      {"zero bytes in long words", std::string(70, 'g') + std::string(1, '\0') + "h " + std::string(10, 'i') +
                                       std::string(1, '\0') + std::string(60, 'j') + "\n"},
      {"ended by a name", "1 2\n3 4\n_b.z 5\n"},
      {"ended by a block", "1 2\n3 4\ndata_u\n_b.z 5\n"},
  };
  for (const Case& c : cases) {
    CifFile file;
    std::string text = kHead + c.body;
    file.ReadBuffer(text.data(), text.size(), "loop.cif", nullptr, 0);
    ASSERT_GE(file._datablocks._count, 1u) << c.name;
    const CifDataBlock& b = file._datablocks._data[0];
    EXPECT_EQ(Model(b), Tokens(c.body)) << c.name;
    EXPECT_EQ(b._errors._count, 0u) << c.name << ": " << (b._errors._count ? Text(b._errors._data[0]) : "");
  }
}

TEST(CifLoopValues, MessagesAfterTheLoopCarryTheirLine) {
  // The rows lie on lines 5 to 10, with blank lines among them; the odd value
  // count is found at the name on line 11, the unmatched quote when its line
  // has been read.
  const std::string text = std::string(kHead) + "1 2\n\n\n3\n 4\n5 6 7\n_b.z 1\n_c.z 'open\n";
  CifFile file;
  file.ReadBuffer(text.data(), text.size(), "lines.cif", nullptr, 0);
  ASSERT_EQ(file._datablocks._count, 1u);
  std::vector<std::string> errors = Lines(file._datablocks._data[0]._errors);
  ASSERT_EQ(errors.size(), 2u) << (errors.empty() ? "" : errors[0]);
  EXPECT_EQ(errors[0],
            "ERROR: File[lines.cif(line 11)] Datablock(t) \"Number of item values does not match number of item names\"");
  EXPECT_EQ(errors[1], "ERROR: File[lines.cif(line 13)] Datablock(t) \"Unmatched '\"");
}

TEST(CifLoopValues, ManyRowsFillEveryColumn) {
  // Long enough for the columns to take room ahead, with rows of uneven length.
  std::string text = kHead;
  Values expected;
  for (int i = 0; i < 5000; ++i) {
    std::string x = std::to_string(i), y = i % 7 == 0 ? "?" : i % 11 == 0 ? "." : std::string(1 + i % 13, 'a' + i % 26);
    text += x + " " + y + (i % 3 ? " " : "\n");
    expected.emplace_back(x, 0);
    expected.emplace_back(y == "?" || y == "." ? std::string() : y, y == "?" ? 1 : y == "." ? 2 : 0);
  }
  CifFile file;
  ASSERT_EQ(file.ReadBuffer(text.data(), text.size(), "many.cif", nullptr, 0), 1);
  ASSERT_EQ(file._datablocks._count, 1u);
  EXPECT_EQ(Model(file._datablocks._data[0]), expected);
}
