/*
 * Calls InstallImageWindows twice in one process and passes once both return.
 */
#include <gtest/gtest.h>

#include "imagewindow/ImageWindows.h"

TEST(ImageWindows, InstallingTwiceIsHarmless) {
  InstallImageWindows();
  InstallImageWindows();
  SUCCEED();
}
