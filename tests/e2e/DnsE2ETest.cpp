// A proxied tab resolves no name outside its proxy: while it loads a page with dns-prefetch and preconnect hints,
// links and an image on other hosts, the web engine's processes look up none of those names. A local window loading
// the same page is the control that shows the recorder sees the engine's lookups.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "BrowserE2EFixture.h"
#include "MainContextWait.h"

namespace tamberlyne::e2e {
namespace {

using namespace std::chrono_literals;

// Every process the engine starts from now on records its name lookups (this executable holds only this test).
const std::filesystem::path& recordFile() {
  static const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("tb-dns-record-" + std::to_string(::getpid()) + ".txt");
  return path;
}
[[maybe_unused]] const bool kRecording = [] {
  ::setenv("LD_PRELOAD", TB_DNS_RECORDER, 1);
  ::setenv("TB_DNS_RECORD", recordFile().c_str(), 1);
  return true;
}();

const char* const kNames[] = {"prefetch-one.invalid", "preconnect-two.invalid", "link-three.invalid",
                              "img-four.invalid", "link-five.invalid"};

// "process name" lines; the proxies' own lookups are theirs to make.
std::vector<std::string> engineLookups() {
  std::vector<std::string> names;
  std::ifstream file(recordFile());
  std::string process, name;
  while (file >> process >> name)
    if (process != "tinyproxy") names.push_back(name);
  return names;
}

class DnsE2ETest : public BrowserE2EFixture {
 protected:
  ~DnsE2ETest() override { std::filesystem::remove(recordFile()); }
};

TEST_F(DnsE2ETest, AProxiedTabLooksUpNoNameItself) {
  openWindow({.proxies = {authProxy(proxyA_)}});
  ASSERT_EQ(loadForTitle(tab(0), origin_.httpUrl("/dns"), "dns"), "dns");
  ASSERT_EQ(loadForTitle(tab(0), origin_.httpsUrl("/dns"), "dns"), "dns");
  runFor(2s);  // hints are taken up after the page
  const auto proxied = engineLookups();
  for (const char* name : kNames) EXPECT_EQ(std::count(proxied.begin(), proxied.end(), name), 0) << name;

  // Control: a local window resolves what it loads itself, and the recorder sees it.
  std::filesystem::remove(recordFile());
  openWindow({});
  ASSERT_EQ(loadForTitle(tab(0), origin_.httpUrl("/dns"), "dns"), "dns");
  EXPECT_TRUE(runUntil([] {
    const auto local = engineLookups();
    return std::count(local.begin(), local.end(), "img-four.invalid") > 0;
  }, 10s));
}

}  // namespace
}  // namespace tamberlyne::e2e
