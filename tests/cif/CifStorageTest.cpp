// Storage of the arrays: released blocks are reused warm, the list of kept
// blocks stays bounded, and resizing keeps the bytes across every kind of block.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cif/CifArray.h"
#include "cif/CifDataBlock.h"
#include "cif/CifFile.h"
#include "cif/CifItemValue.h"

namespace {

TEST(CifStorage, BlockSizesCoverTheRequestWithLittleToSpare) {
  const std::size_t kMB = std::size_t(1) << 20;
  for (std::size_t bytes : {std::size_t(1), std::size_t(65535), std::size_t(65536), std::size_t(480000),
                            std::size_t(2 * kMB - 1), std::size_t(2 * kMB), std::size_t(2 * kMB + 1),
                            std::size_t(4800000), std::size_t(100 * kMB + 3)}) {
    const std::size_t block = CifStorage::BlockBytes(bytes);
    EXPECT_GE(block, bytes) << bytes;
    // A quarter step, then whole pages (whole large pages past 2 MB).
    const std::size_t most = bytes < CifStorage::kPooledBytes ? bytes : bytes + bytes / 2 + (2 * kMB);
    EXPECT_LE(block, most) << bytes;
    EXPECT_EQ(CifStorage::BlockBytes(block), block) << bytes;
  }
}

TEST(CifStorage, AReleasedBlockServesTheNextRequestOfItsSize) {
  CifStorage::DropKept();
  for (std::size_t bytes : {std::size_t(300000), std::size_t(5) << 20}) {
    void* p = CifStorage::Allocate(bytes);
    std::memset(p, 7, bytes);
    CifStorage::Release(p, bytes);
    EXPECT_EQ(CifStorage::KeptBytes(), CifStorage::BlockBytes(bytes));
    // A slightly different request of the same block size gets the same block.
    void* q = CifStorage::Allocate(bytes - 100);
    EXPECT_EQ(q, p);
    EXPECT_EQ(CifStorage::KeptBytes(), 0u);
    CifStorage::Release(q, bytes - 100);
    CifStorage::DropKept();
  }
}

TEST(CifStorage, KeptBlocksStayBounded) {
  CifStorage::DropKept();
  std::vector<void*> blocks;
  const std::size_t bytes = std::size_t(3) << 20;
  for (int i = 0; i < 60; ++i) blocks.push_back(CifStorage::Allocate(bytes));
  for (void* p : blocks) CifStorage::Release(p, bytes);
  EXPECT_GT(CifStorage::KeptBytes(), 0u);
  EXPECT_LE(CifStorage::KeptBytes(), std::size_t(64) << 20);
  CifStorage::DropKept();
  EXPECT_EQ(CifStorage::KeptBytes(), 0u);
}

TEST(CifStorage, ResizingKeepsTheBytesAcrossKindsOfBlock) {
  const std::size_t kMB = std::size_t(1) << 20;
  struct Step {
    std::size_t from, to;
  };
  // Heap to heap, heap to kept heap block, heap to mapped, mapped growing
  // (remapped), mapped to a smaller mapping, mapped back to the heap, a heap
  // block shrinking where it lies.
  for (Step s : {Step{1000, 60000}, Step{60000, 300000}, Step{300000, 3 * kMB}, Step{3 * kMB, 40 * kMB},
                 Step{40 * kMB, 5 * kMB}, Step{5 * kMB, 100000}, Step{900000, 200000}}) {
    char* p = static_cast<char*>(CifStorage::Allocate(s.from));
    const std::size_t used = s.from < s.to ? s.from : s.to;
    for (std::size_t i = 0; i < used; ++i) p[i] = static_cast<char>(i * 131 + 7);
    char* q = static_cast<char*>(CifStorage::Resize(p, s.from, s.to, used));
    bool same = true;
    for (std::size_t i = 0; i < used; ++i) same = same && q[i] == static_cast<char>(i * 131 + 7);
    EXPECT_TRUE(same) << s.from << " -> " << s.to;
    std::memset(q, 1, s.to);  // the whole new size is writable
    CifStorage::Release(q, s.to);
  }
  CifStorage::DropKept();
}

// Columns of values filled, freed and filled again reuse the blocks, and a
// reused block starts a column as a fresh one would.
TEST(CifStorage, ColumnsReadAgainReuseTheirStorage) {
  CifStorage::DropKept();
  for (int round = 0; round < 3; ++round) {
    ReVarCifArray<CifItemValue> column;
    for (long i = 0; i < 20000; ++i) {
      CifItemValue v(i);
      column.Append(v);
    }
    ASSERT_EQ(column._count, 20000u);
    EXPECT_EQ(column._data[12345]._value.intVal, 12345);
    EXPECT_STREQ(column._data[19999]._valueText._text, "19999");
  }
  EXPECT_GT(CifStorage::KeptBytes(), 0u);
  CifStorage::DropKept();
}

// A loop's column gives back room taken ahead only when that is worth a
// copy: a little spare keeps the block whole, for the next file to reuse.
TEST(CifStorage, FreeExtraShrinksOnlyWhenItGivesBackMuch) {
  struct Case {
    unsigned int reserved, filled;
    bool keeps;
  } cases[] = {{12000, 10000, true}, {12000, 2000, false}, {1000, 900, false}, {200000, 190000, false}};
  for (const Case& c : cases) {
    ReVarCifArray<CifItemValue> column;
    column.Reserve(c.reserved);
    for (long i = 0; i < static_cast<long>(c.filled); ++i) {
      CifItemValue v(i);
      column.Adopt(v);
    }
    column.FreeExtra();
    EXPECT_EQ(column._capacity, c.keeps ? c.reserved : c.filled) << c.reserved << " " << c.filled;
    EXPECT_EQ(column._data[c.filled - 1]._value.intVal, static_cast<long>(c.filled - 1));
    column.Append(CifItemValue(7L));  // and it still grows
    EXPECT_EQ(column._data[c.filled]._value.intVal, 7);
  }
  CifStorage::DropKept();
}

// The same file read again and again takes the blocks the last read gave
// back, all of them: the kept list neither grows nor churns.
TEST(CifStorage, FilesReadBackToBackReuseEveryBlock) {
  std::string text = "data_t\nloop_\n_atom.id\n_atom.name\n_atom.x\n";
  for (int i = 0; i < 10000; ++i)
    text += std::to_string(i + 1) + " C" + std::to_string(i % 7) + " " + std::to_string(i * 0.013) + "\n";
  CifStorage::DropKept();
  std::vector<std::size_t> kept;
  for (int round = 0; round < 4; ++round) {
    std::unique_ptr<CifFile> file(new CifFile);
    ASSERT_EQ(file->ReadBuffer(text.data(), text.size(), "t.cif", nullptr, 0), 1);
    const CifCategory& atoms = file->_datablocks._data[0]._categories._data[0];
    ASSERT_EQ(atoms.CountRows(), 10000);
    file.reset();
    kept.push_back(CifStorage::KeptBytes());
  }
  EXPECT_GT(kept[0], 0u);
  EXPECT_EQ(kept[1], kept[0]);
  EXPECT_EQ(kept[3], kept[0]);
  CifStorage::DropKept();
}

}  // namespace
