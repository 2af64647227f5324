/*
 * Calls the volume installer twice in a row; only a crash, an abort or a throw can fail it.
 */
#include <gtest/gtest.h>

#include "volume/Volumes.h"

TEST(Volumes, InstallingTwiceIsHarmless) {
  InstallVolumes();
  InstallVolumes();
  SUCCEED();
}
