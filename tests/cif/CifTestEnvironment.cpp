// The parse cache of every test goes to a cache folder of this process that
// is removed at the end: no test reads or writes the user's real cache.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdlib>

namespace {
class PrivateCacheFolder : public ::testing::Environment {
 public:
  void SetUp() override {
    folder_.reset(new QTemporaryDir);
    ASSERT_TRUE(folder_->isValid());
    // QStandardPaths reads it on every call for the cache location.
    ::setenv("XDG_CACHE_HOME", folder_->path().toLocal8Bit().constData(), 1);
  }
  void TearDown() override { folder_.reset(); }

 private:
  std::unique_ptr<QTemporaryDir> folder_;
};

const auto* const gPrivateCache = ::testing::AddGlobalTestEnvironment(new PrivateCacheFolder);
}  // namespace
