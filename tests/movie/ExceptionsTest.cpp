#include <gtest/gtest.h>

#include "movie/Exceptions.h"

namespace {

TEST(FileExceptions, MessagesNameTheClassTheReasonAndTheFile) {
  const struct {
    std::string what, expected;
  } cases[] = {
      {tgt::FileNotFoundException("no data", "a.dat").what(), "FileNotFoundException: no data (a.dat)"},
      {tgt::FileAccessException("", "b.dat").what(), "FileAccessException (b.dat)"},
      {tgt::CorruptedFileException("bad header").what(), "CorruptedFileException: bad header"},
      {tgt::IOException("", "").what(), "IOException"},
      {tgt::UnsupportedFormatException("xyz", "a.xyz").what(), "UnsupportedFormatException: unsupported extension: xyz (a.xyz)"},
      {tgt::UnsupportedFormatException("xyz", "").what(), "UnsupportedFormatException: unsupported extension: xyz"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.what, c.expected);
  try {
    throw tgt::FileNotFoundException("gone", "c.dat");
  } catch (const tgt::Exception& e) {
    EXPECT_STREQ(e.what(), "FileNotFoundException: gone (c.dat)");
    EXPECT_EQ(dynamic_cast<const tgt::FileException&>(e).getFileName(), "c.dat");
  }
  EXPECT_STREQ(tgt::Exception("Codec not found").what(), "Codec not found");
}

}  // namespace
