// The program's identity is what the window title, About and --version show.
#include <gtest/gtest.h>

#include <string>

#include "core/app_info.h"

TEST(AppInfo, NameAndVersion) {
  EXPECT_EQ(std::string(tarvio::kAppName), "Tarvio");
  EXPECT_EQ(std::string(tarvio::kAppVersion), "0.0.1");
}
