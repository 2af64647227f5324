// The descriptive items kept from a CIF text: which parts are kept verbatim and
// where each part ends, whatever the case of the words that start parts.
#include <gtest/gtest.h>

#include <QString>

#include "formats/CifDescriptiveItems.h"

namespace {

// Each row pairs a CIF text with the exact string CifDescriptiveItems must return for it. The test
// at the end runs every row and compares whole strings, so a lost line end or an extra blank line
// fails the row. The expected string is empty where the text holds nothing descriptive, and the
// name serves only the failure output.
struct Case {
  const char* name;
  const char* text;
  const char* kept;
};

// Look-alikes stand beside real ends: "Data, B." and "save, C." stay as loop rows, while
// DATA_next, STOP_, Global_ and Save_frame end the loop and are not kept themselves. Between the
// semicolon lines of a text field, _cell_length_a 1 is text, not a tag. A tag repeated in a later
// block is dropped even in another case, so of x and y only x is kept.
const Case kCases[] = {
    {"a single item", "data_x\n_cell_length_a 5\n_publ_section_title 'Salt'\n_cell_length_b 6\n",
     "_publ_section_title 'Salt'\n"},
    {"a value on the next line", "_journal_name_full\n'Acta Cryst.'\n_cell_length_a 5\n",
     "_journal_name_full\n'Acta Cryst.'\n"},
    {"a text field", "_audit_creation_method\n;\nby hand\n_cell_length_a 1\n;\n_cell_length_a 5\n",
     "_audit_creation_method\n;\nby hand\n_cell_length_a 1\n;\n"},
    {"a loop up to the next tag", "loop_\n_publ_author_name\n'Lead, A.'\nData, B.\nsave, C.\n_cell_length_a 5\n",
     "loop_\n_publ_author_name\n'Lead, A.'\nData, B.\nsave, C.\n"},
    {"rows that begin with a part's letters", "loop_\n_publ_author_name\nlead\ndatum\nglobal\nstop\n_cell_length_a 5\n",
     "loop_\n_publ_author_name\nlead\ndatum\nglobal\nstop\n"},
    {"words that start parts, in any case", "LOOP_\n_PUBL_author_name\nA\nB\nDATA_next\n_publ_author_name C\n",
     "LOOP_\n_PUBL_author_name\nA\nB\n"},
    {"a loop ended by stop_", "loop_\n_citation_id\n1\n2\nSTOP_\n", "loop_\n_citation_id\n1\n2\n"},
    {"a loop ended by global_", "loop_\n_citation_id\n1\nGlobal_\n", "loop_\n_citation_id\n1\n"},
    {"a loop ended by a save frame", "loop_\n_citation_id\n1\nSave_frame\n", "loop_\n_citation_id\n1\n"},
    {"blank and comment lines at the end are left", "_database_code_ICSD 1234\n\n# note\n", "_database_code_ICSD 1234\n"},
    {"line ends of two characters", "_audit_block_code x\r\n_cell_length_a 5\r\n", "_audit_block_code x\n"},
    {"a tag met again", "_audit_block_code x\ndata_2\n_AUDIT_block_code y\n", "_audit_block_code x\n"},
    {"no descriptive items", "loop_\n_atom_site_label\nlead1\nO1\n_cell_length_a 5\n", ""},
};

TEST(CifDescriptiveItems, KeepsEachDescriptivePartWhole) {
  for (const Case& c : kCases)
    EXPECT_EQ(CifDescriptiveItems(QString::fromUtf8(c.text)), QString::fromUtf8(c.kept)) << c.name;
}

}  // namespace
