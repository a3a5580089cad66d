#include <gtest/gtest.h>

#include <cstdlib>

#include "TestSupport.h"
#include "core/SecretStore.h"

namespace tamberlyne::core {
namespace {

// Each test runs in its own process, so pointing the session bus nowhere here leaves no Secret Service to reach.
TEST(LibsecretSecretStore, WithoutASecretServiceTheKeyIsAbsentAndOneLineSaysWhy) {
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tamberlyne-test-bus", 1);
  testing::CapturingLogSink logs;
  LibsecretSecretStore store;

  EXPECT_EQ(store.accountKey(), std::nullopt);
  EXPECT_EQ(store.accountKey(), std::nullopt);
  EXPECT_FALSE(store.setAccountKey("SECRET-ACCOUNT-KEY"));

  const auto lines = logs.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("SecretStore: cannot read the account key - the Secret Service is not available"),
            std::string::npos)
      << lines[0];
  for (const auto& line : lines) EXPECT_EQ(line.find("SECRET-ACCOUNT-KEY"), std::string::npos);
}

}  // namespace
}  // namespace tamberlyne::core
