// The CIF tokenizer: one table of texts and the tokens and messages they give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cif/CifDataBlock.h"
#include "cif/CifFileIo.h"
#include "tests/cif/CifTestSupport.h"

namespace {
// Feeds short CIF texts to the tokenizer and compares the tokens and error lines that come back.
// Tokenize() writes a text to a scratch file, pulls tokens until the end code, and returns them
// with the messages the reader left in the data block. The table test runs many texts through it.
// The other tests drive the reader directly, because they need a named block or no file at all.
struct Token {
  int code;
  std::string text;
  int status;
  bool operator==(const Token& o) const { return code == o.code && text == o.text && status == o.status; }
};

// GoogleTest prints a Token through this operator when a comparison fails; without it the report
// would show raw bytes.
std::ostream& operator<<(std::ostream& os, const Token& t) {
  return os << "{" << t.code << ", \"" << t.text << "\", " << t.status << "}";
}

struct Tokenized {
  std::vector<Token> tokens;
  std::vector<std::string> errors;
};

Tokenized Tokenize(const std::string& text) {
  // Declared before io, so it is destroyed after it: the file outlives its reader.
  CifScratchFolder folder;
  std::string path = folder.Write("t.cif", text);
  CifFileIo io(CifString(path.c_str(), 1), 'r');
  CifDataBlock block;
  Tokenized out;
  // The bound turns a tokenizer that never reports the end into a failed comparison instead of a
  // hang.
  for (int guard = 0; guard < 1000; ++guard) {
    int code = io.GetNextCifToken(&block, nullptr);
    if (code == kCifTokenEnd) break;
    out.tokens.push_back({code, Text(io._token), io._valueStatus});
  }
  // Lines() copies the text out, so the result does not depend on block, which dies on return.
  out.errors = Lines(block._errors);
  return out;
}

const int V = kCifTokenValue;
}  // namespace

TEST(CifTokenizer, TokenTable) {
  // Status tells a bare ? (1) and a bare . (2) from the same characters in quotes (0). In the save
  // frame row, save_item.x arrives while save_cat is still open, giving "missing"; the first save_
  // then closes it, and the second has nothing to close, giving "redundent". The row with a zero
  // byte passes its length, 7, because a plain literal would stop at the zero; its literal is
  // split so that the c is not read as another hex digit of \xff.
  struct Case {
    const char* name;
    std::string text;
    std::vector<Token> tokens;
    std::vector<std::string> errors;  // each line of the errors list, in order
  } cases[] = {
      {"null and not appropriate", "? . '?' \".\"", {{V, "?", 1}, {V, ".", 2}, {V, "?", 0}, {V, ".", 0}}, {}},
      {"embedded quotes", "'it''s' 'ab'' \"x\"y\" z", {{V, "it''s", 0}, {V, "ab'", 0}, {V, "x\"y", 0}, {V, "z", 0}}, {}},
      {"escaped closing quote", "'a\\' b' x", {{V, "a\\'b", 0}, {V, "x", 0}}, {}},
      {"quote after comment line", "# note 'x\n'quoted value' next", {{V, "quoted value", 0}, {V, "next", 0}}, {}},
      {"quote ends the text", "'abc'", {{V, "abc", 0}}, {}},
      {"reserved words any case",
       "DATA_x Data_x data_x loop_x LOOP_ dataset global_ include_a",
       {{103, "DATA_x", 0}, {103, "Data_x", 0}, {103, "data_x", 0}, {110, "loop_x", 0}, {110, "LOOP_", 0},
        {V, "dataset", 0}, {102, "global_", 0}, {108, "include_a", 0}},
       {}},
      {"text field mid-line", "a ;text\nmore\n; b", {{V, "a", 0}, {V, "text\nmore", 0}, {V, "b", 0}}, {}},
      {"text field lines", ";\nabc\n;\nx", {{V, "abc", 0}, {V, "x", 0}}, {}},
      {"empty text field", ";\n;\n", {{V, "", 0}}, {}},
      {"text field at the end", ";\nabc\n;", {{V, "abc", 0}}, {}},
      {"open text field", ";\nabc\ndef", {{V, "abc\ndef", 0}},
       {"ERROR: Datablock() \"Text field is not terminated: no closing ';' at the beginning of a line\""}},
      {"item names keep # and quotes", "_a.b#c'd x#y", {{101, "_a.b#c'd", 0}, {V, "x#y", 0}}, {}},
      {"comment runs to the line end", "a # b c\nd", {{V, "a", 0}, {V, "d", 0}}, {}},
      {"save frames",
       "save_cat _x.y 1 save_item.x save_ save_",
       {{106, "save_cat", 0}, {101, "_x.y", 0}, {V, "1", 0}, {107, "save_item.x", 0}, {105, "save_", 0}, {105, "save_", 0}},
       {"ERROR: Datablock() \"Reserved word 'save_' missing\"", "ERROR: Datablock() \"Reserved word 'save' redundent\""}},
      {"unmatched single quote", "'abc\nx", {{V, "abc", 0}, {V, "x", 0}}, {"ERROR: Datablock() \"Unmatched '\""}},
      {"unmatched double quote at the end", "\"abc", {{V, "abc", 0}}, {"ERROR: Datablock() \"Unmatched \"\""}},
      {"carriage returns", "a\r\nb\r\n", {{V, "a", 0}, {V, "b", 0}}, {}},
      {"zero and high bytes are data", std::string("a\0b\xff" "c d", 7), {{V, std::string("a\0b\xff" "c", 5), 0}, {V, "d", 0}}, {}},
  };
  for (const Case& c : cases) {
    Tokenized t = Tokenize(c.text);
    EXPECT_EQ(t.tokens, c.tokens) << c.name;
    EXPECT_EQ(t.errors, c.errors) << c.name;
  }
}

TEST(CifTokenizer, MessagesCarryTheLine) {
  CifScratchFolder folder;
  std::string path = folder.Write("t.cif", "data_b\n_a.x 1\n_a.y 'open\n_a.z 2\n");
  CifFileIo io(CifString(path.c_str(), 1), 'r');
  CifDataBlock block;
  // File and block name both appear in the expected message; the table's rows set neither, so
  // theirs read just "Datablock()".
  block._fileName = CifString(path.c_str(), 1);
  block.SetDatablockName("b");
  while (io.GetNextCifToken(&block, nullptr) != kCifTokenEnd) {
  }
  ASSERT_EQ(block._errors._count, 1u);
  EXPECT_EQ(Text(block._errors[0]), "ERROR: File[" + path + "(line 4)] Datablock(b) \"Unmatched '\"");
}

TEST(CifTokenizer, RepeatedCategoryPerBlockAndFrame) {
  CifFileIo io;
  CifDataBlock block;
  EXPECT_EQ(io.CheckRepeatedCategoryInFile(CifString("_atom.x", 1), &block), 1);
  // The category matches whatever its case, and the message keeps the spelling of the later name.
  EXPECT_EQ(io.CheckRepeatedCategoryInFile(CifString("_ATOM.y", 1), &block), 0);
  ASSERT_EQ(block._errors._count, 1u);
  EXPECT_EQ(Text(block._errors[0]), "ERROR: Datablock() \"Repeated category 'ATOM' at item name '_ATOM.y'\"");
  EXPECT_EQ(io.CompareToken(""), 0);
}
