// A long session through paid proxies must not leak: a window of 20 proxied tabs, most of them burned several times
// while their pages load. Afterwards the sessions match the tabs, every replaced web view and network session has
// been finalized, no burned identity's relay endpoint still listens, and the web processes and open file
// descriptors are back near where they started. The engine's network process, which holds every tab's cookies and
// storage, is never taken for unresponsive: it is the same process at the end, no view's web process was ever
// reported unresponsive, and the tabs never burned still send their own cookie.
#include <gmock/gmock.h>
#include <arpa/inet.h>
#include <gtk/gtk.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <webkit/webkit.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "BrowserE2EFixture.h"
#include "EngineProcesses.h"
#include "MainContextWait.h"
#include "browser/gtk/WebKitWebViewAdapter.h"
#include "browser/gtk/WebKitWebsiteDataStore.h"
#include "proxy/ProxyRelay.h"

namespace tamberlyne::e2e {
namespace {

using namespace std::chrono_literals;
using testing::EngineProcesses;
using testing::engineProcesses;

constexpr int kTabs = 20;
// The first tabs are burned; the others are never touched after they set their cookie.
constexpr int kBurnedTabs = 15;
constexpr int kBurnsPerTab = 4;
// What this process holds open for one engine process: its IPC sockets, pidfds, event descriptors and pipe (16
// measured for a web process: 7 sockets, 6 eventfds, 2 pidfds, a pipe). An engine process still running at the
// end, which the soak allows, brings its own.
constexpr int kDescriptorsPerEngineProcess = 16;
// Connections still closing on a loaded machine. A leak of one descriptor per burn is far beyond it.
constexpr int kDescriptorSlack = 16;

int openDescriptorCount() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

// What each open descriptor refers to ("socket:[123]", "pipe:[45]", "anon_inode:[eventfd]", a file's path); one
// closed while it is read is left out.
std::vector<std::string> openDescriptorTargets() {
  std::vector<std::string> targets;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    std::string target = std::filesystem::read_symlink(entry.path(), error).string();
    if (!error) targets.push_back(std::move(target));
  }
  return targets;
}

// The open descriptors by kind ("socket", "pipe", "anon_inode:[eventfd]", a file's folder), as a line.
std::string describeOpenDescriptors() {
  std::map<std::string, int> kinds;
  for (std::string target : openDescriptorTargets()) {
    if (const auto bracket = target.find(":["); bracket != std::string::npos && !target.starts_with("anon_inode"))
      target.resize(bracket);
    else if (target.starts_with("/")) target = std::filesystem::path(target).parent_path().string();
    ++kinds[target];
  }
  std::string text;
  for (const auto& [kind, count] : kinds) text += kind + " " + std::to_string(count) + "; ";
  return text;
}

// The TCP ports this process listens on at `address` (IPv4, network order): its socket descriptors matched with
// the kernel's listening sockets. A burned endpoint's port may be taken again by another program on the machine;
// this sees only ours. The address counts: another listener of ours (the second origin, on 127.0.0.7) may have the
// same port number as an endpoint on 127.0.0.1.
std::set<std::uint16_t> listeningPortsOfThisProcess(in_addr_t address) {
  std::set<std::string> sockets;
  for (const auto& target : openDescriptorTargets())
    if (target.starts_with("socket:[")) sockets.insert(target.substr(8, target.size() - 9));
  std::set<std::uint16_t> ports;
  std::ifstream table("/proc/self/net/tcp");
  std::string line;
  std::getline(table, line);  // the heading
  while (std::getline(table, line)) {
    // sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid timeout inode
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
    if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode))
      continue;
    if (state != "0A" || !sockets.contains(inode)) continue;  // 0A: listening
    // The address is the kernel's 32 bits in network order, printed as a number of this machine.
    const auto colon = local.find(':');
    if (static_cast<in_addr_t>(std::stoul(local.substr(0, colon), nullptr, 16)) != address) continue;
    ports.insert(static_cast<std::uint16_t>(std::stoul(local.substr(colon + 1), nullptr, 16)));
  }
  return ports;
}

// The burned relay endpoints (by port) that still listen: a port of `burned` that this process listens on at
// 127.0.0.1, the endpoints' address, and that no current endpoint has now (the kernel may give a port again).
std::vector<std::uint16_t> burnedEndpointsStillListening(const std::set<std::uint16_t>& burned,
                                                          const std::set<std::uint16_t>& current) {
  std::vector<std::uint16_t> listening;
  for (const auto port : listeningPortsOfThisProcess(htonl(INADDR_LOOPBACK)))
    if (burned.contains(port) && !current.contains(port)) listening.push_back(port);
  return listening;
}

class BurnSoakE2ETest : public BrowserE2EFixture {
 protected:
  static browser::gtk::WebKitWebViewAdapter& adapter(browser::TabModel& tab) {
    return dynamic_cast<browser::gtk::WebKitWebViewAdapter&>(tab.webView());
  }
  static WebKitWebView* webKitView(browser::TabModel& tab) { return adapter(tab).webKitView(); }

  // What a burn is about to replace: the tab's view, its network session and its relay endpoint.
  void rememberBeforeBurn(browser::TabModel& tab) {
    auto& current = adapter(tab);
    watch_.assertObjectIsDeletedWhenTestFinishes(current.webKitView(), "a burned tab's web view");
    watch_.assertObjectIsDeletedWhenTestFinishes(current.store()->session(), "a burned tab's network session");
    if (auto port = current.store()->relayPort()) burnedPorts_.insert(*port);
  }

  // Counts the times the view's web process is reported unresponsive, for as long as the view lives.
  void watchResponsiveness(WebKitWebView* view) {
    g_signal_connect_data(
        view, "notify::is-web-process-responsive",
        G_CALLBACK(+[](WebKitWebView* view, GParamSpec*, gpointer count) {
          if (!webkit_web_view_get_is_web_process_responsive(view)) ++**static_cast<std::shared_ptr<int>*>(count);
        }),
        new std::shared_ptr<int>(unresponsive_),
        [](gpointer count, GClosure*) { delete static_cast<std::shared_ptr<int>*>(count); }, GConnectFlags{});
  }

  // Notes the engine's network processes, at most once a second: one that appears is one started in place of
  // another.
  void sampleNetworkProcesses() {
    const auto now = std::chrono::steady_clock::now();
    if (now - sampled_ < 1s) return;
    sampled_ = now;
    for (const int pid : engineProcesses().network) networkProcessesSeen_.insert(pid);
  }

  std::string describeTabs() {
    std::string text;
    for (const auto& tab : window().tabs.get()) {
      const auto& failure = tab->navigationFailure.get();
      WebKitWebView* view = webKitView(*tab);
      const char* uri = webkit_web_view_get_uri(view);
      text += "[" + tab->title.get() + (tab->isLoading.get() ? " loading" : "") +
              (webkit_web_view_is_loading(view) ? " view-loading" : "") + " " + (uri ? uri : "-") +
              (failure ? " failed " + failure->domain + " " + std::to_string(failure->code) : "") + "] ";
    }
    return text;
  }

  // Waits until the tab's current view, done loading, has a title that `shows` accepts; `url` is the load started
  // before. A load that failed or timed out (web processes starting on a busy machine), or that never started (the
  // tab was left before its new view began), is started again, as a user would with Try Again: the soak is about
  // what is left behind, not about speed.
  bool settle(browser::TabModel& tab, const std::string& url, const std::function<bool(const std::string&)>& shows,
              std::chrono::seconds timeout) {
    auto retried = std::chrono::steady_clock::now();
    return runUntil(
        [&] {
          sampleNetworkProcesses();
          WebKitWebView* view = webKitView(tab);
          const char* title = webkit_web_view_get_title(view);
          if (title && shows(title) && !webkit_web_view_is_loading(view)) return true;
          const bool idle = !tab.isLoading.get() && !webkit_web_view_is_loading(view);
          if (idle && std::chrono::steady_clock::now() - retried > 3s) {
            retried = std::chrono::steady_clock::now();
            // The test certificate's trust is the test's own and lives in the engine's network process: one started
            // again in place of an unresponsive one no longer has it for the sessions it took over. Trusting it
            // again lets the soak go on to its report.
            const auto& failure = tab.navigationFailure.get();
            if (failure && failure->kind == browser::NavigationFailureKind::insecureConnection) {
              trustTestCertificate(adapter(tab).store()->session());
              ++trustRenewals_;
            }
            tab.load(*browser::Url::parse(url));
            ++retries_;
          }
          return false;
        },
        timeout);
  }
  bool settleOnPage(browser::TabModel& tab, const std::string& page, std::chrono::seconds timeout) {
    return settle(tab, page, [](const std::string& title) { return title == "page"; }, timeout);
  }

  testing::FinalizationWatcher watch_;  // the replaced views and sessions, checked while the window is open
  std::set<std::uint16_t> burnedPorts_;
  std::shared_ptr<int> unresponsive_ = std::make_shared<int>(0);
  std::set<int> networkProcessesSeen_;
  std::chrono::steady_clock::time_point sampled_;
  int retries_ = 0;
  int trustRenewals_ = 0;
};

// The check for burned endpoints looks at the endpoints' own address: a listener of this process on another
// loopback address that has the port of a closed endpoint is not that endpoint.
TEST(BurnedEndpointCheck, FindsAnEndpointStillOpenAndNoOtherListenerOnItsPort) {
  proxy::ProxyRelay relay;
  const proxy::AuthProxy upstream{core::Uuid::random(), "127.0.0.1", 9, "user", "secret"};
  auto open = relay.openEndpoint(upstream);
  auto closed = relay.openEndpoint(upstream);
  ASSERT_TRUE(open && closed);
  const std::uint16_t openPort = open->port(), closedPort = closed->port();
  closed.reset();
  // The second origin's kind of listener, on 127.0.0.7 with the closed endpoint's port number.
  const int other = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(other, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(closedPort);
  ASSERT_EQ(::inet_pton(AF_INET, "127.0.0.7", &address.sin_addr), 1);
  ASSERT_EQ(::bind(other, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(other, 1), 0);

  const std::set<std::uint16_t> burned{openPort, closedPort};
  EXPECT_THAT(burnedEndpointsStillListening(burned, {}), ::testing::ElementsAre(openPort));
  EXPECT_THAT(burnedEndpointsStillListening(burned, {openPort}), ::testing::IsEmpty());  // given again to a tab
  ::close(other);
}

TEST_F(BurnSoakE2ETest, TwentyProxiedTabsBurnedWhileLoadingLeakNothing) {
  const auto began = std::chrono::steady_clock::now();
  auto& state = openWindow({.proxies = {authProxy(proxyA_), authProxy(proxyB_), authProxy(proxyC_)}});
  const std::string page = origin_.httpsUrl("/page");
  for (int i = 1; i < kTabs; ++i) ASSERT_NE(state.addTab(std::nullopt), nullptr);
  ASSERT_EQ(state.tabs.get().size(), static_cast<std::size_t>(kTabs));
  const auto tabs = state.tabs.get();
  for (const auto& tab : tabs) watchResponsiveness(webKitView(*tab));
  // Each tab that is never burned sets a cookie and a stored value of its own.
  const auto mark = [](std::size_t i) { return "U" + std::to_string(i); };
  for (std::size_t i = kBurnedTabs; i < tabs.size(); ++i) {
    const std::string set = origin_.httpsUrl("/set?v=" + mark(i));
    tabs[i]->load(*browser::Url::parse(set));
    ASSERT_TRUE(settle(*tabs[i], set, [&](const std::string& title) { return title == "set " + mark(i); }, 120s))
        << describeTabs();
  }
  for (const auto& tab : tabs) tab->load(*browser::Url::parse(page));
  for (const auto& tab : tabs) ASSERT_TRUE(settleOnPage(*tab, page, 120s)) << describeTabs();
  // The starting point: every tab open and loaded once, with its engine processes running.
  runFor(500ms);
  const EngineProcesses atStart = engineProcesses();
  networkProcessesSeen_ = atStart.network;
  const int unresponsiveAtStart = *unresponsive_;
  const int descriptorsAtStart = openDescriptorCount();
  const std::string descriptorKindsAtStart = describeOpenDescriptors();

  // Tab after tab is shown (a burned tab loads its page when shown) and burned the moment its view is seen
  // loading, so every burn cuts a load short: the relay's tunnel, the proxy's answer, the page or its images. A
  // load that ended first (shown, failed or timed out) is started again, to be burned in its turn.
  int burns = 0, reloads = 0;
  std::size_t current = 0;
  int burnsOfCurrent = 0;
  const auto burnWhileLoading = [&] {
    sampleNetworkProcesses();
    if (current == kBurnedTabs) return true;
    browser::TabModel& tab = *tabs[current];
    if (state.selectedTab() != &tab) state.selectTab(static_cast<std::int64_t>(current));
    WebKitWebView* view = webKitView(tab);
    if (webkit_web_view_is_loading(view)) {
      rememberBeforeBurn(tab);
      state.burnProxyAndReload(tab.id());
      if (webKitView(tab) != view) watchResponsiveness(webKitView(tab));
      ++burns;
      if (++burnsOfCurrent == kBurnsPerTab) {
        ++current;
        burnsOfCurrent = 0;
      }
    } else if (const char* title = webkit_web_view_get_title(view);
               (title && std::string(title) == "page") || (!tab.isLoading.get() && tab.navigationFailure.get())) {
      tab.reload();
      ++reloads;
    }
    return false;
  };
  ASSERT_TRUE(runUntil(burnWhileLoading, 300s)) << burns << " burns done: " << describeTabs();
  // Every tab shown once more: the last identity of each burned tab loads its page.
  for (std::size_t i = 0; i < tabs.size(); ++i) {
    state.selectTab(static_cast<std::int64_t>(i));
    ASSERT_TRUE(settleOnPage(*tabs[i], page, 60s))
        << "tab " << i << " did not load after its last burn: " << describeTabs();
  }
  // The tabs never burned still have what they set, the other tabs' burns notwithstanding.
  const std::string echo = origin_.httpsUrl("/echo");
  std::vector<std::string> untouchedShowed;
  for (std::size_t i = kBurnedTabs; i < tabs.size(); ++i) {
    state.selectTab(static_cast<std::int64_t>(i));
    tabs[i]->load(*browser::Url::parse(echo));
    const bool shown =
        settle(*tabs[i], echo, [](const std::string& title) { return title.starts_with("cookie="); }, 60s);
    untouchedShowed.push_back(shown ? webkit_web_view_get_title(webKitView(*tabs[i]))
                                    : "(no echo: " + describeTabs() + ")");
  }

  const std::size_t replaced = watch_.watchedCount();
  runUntil([&] { return watch_.deletedCount() == replaced; }, 30s);
  runUntil([&] { return engineProcesses().total() <= atStart.total() + 2; }, 60s);
  const auto allowedDescriptors = [&](const EngineProcesses& now) {
    return descriptorsAtStart + kDescriptorSlack +
           kDescriptorsPerEngineProcess * std::max(0, now.total() - atStart.total());
  };
  // On a loaded machine the connections of the last replaced views' processes are still closing for a while; a leak
  // stays.
  runUntil([&] { return openDescriptorCount() <= allowedDescriptors(engineProcesses()); }, 30s);
  const EngineProcesses atEnd = engineProcesses();
  networkProcessesSeen_.insert(atEnd.network.begin(), atEnd.network.end());
  const int descriptorsAtEnd = openDescriptorCount();
  std::set<std::uint16_t> currentPorts;
  for (const auto& tab : state.tabs.get())
    if (auto port = adapter(*tab).store()->relayPort()) currentPorts.insert(*port);
  const auto burnedStillListening = burnedEndpointsStillListening(burnedPorts_, currentPorts);
  const bool networkProcessReplaced = atEnd.network != atStart.network;
  const auto networkProcessesStarted = networkProcessesSeen_.size() - atStart.network.size();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - began);

  std::printf("soak: %d tabs, %d burns while loading (%d loads started again to be burned) in %llds; %zu views and "
              "sessions replaced, %zu finalized; %zu relay endpoints burned, %zu still listening, %zu open; active "
              "sessions %lld; loads retried when settling %d (test certificate trusted again %d times); web "
              "processes reported unresponsive %d times (%d of them while the tabs first loaded); engine processes %d "
              "web + %zu network -> %d web + %zu network (network process %s, %zu started in place of another); open "
              "descriptors %d -> %d\n",
              kTabs, burns, reloads, static_cast<long long>(seconds.count()), replaced, watch_.deletedCount(),
              burnedPorts_.size(), burnedStillListening.size(), engine_->relay().openEndpointCount(),
              static_cast<long long>(sessions_.activeSessions.get()), retries_, trustRenewals_, *unresponsive_,
              unresponsiveAtStart, atStart.web, atStart.network.size(), atEnd.web, atEnd.network.size(),
              networkProcessReplaced ? "replaced" : "the same", networkProcessesStarted, descriptorsAtStart,
              descriptorsAtEnd);
  std::printf("open descriptors at the start: %s\nand at the end: %s\n", descriptorKindsAtStart.c_str(),
              describeOpenDescriptors().c_str());
  std::fflush(stdout);
  RecordProperty("burns", burns);
  RecordProperty("seconds", static_cast<int>(seconds.count()));
  RecordProperty("processesAtStart", atStart.total());
  RecordProperty("processesAtEnd", atEnd.total());
  RecordProperty("descriptorsAtStart", descriptorsAtStart);
  RecordProperty("descriptorsAtEnd", descriptorsAtEnd);
  RecordProperty("unresponsive", *unresponsive_);
  RecordProperty("networkProcessesStarted", static_cast<int>(networkProcessesStarted));

  EXPECT_EQ(burns, kBurnedTabs * kBurnsPerTab);
  EXPECT_EQ(state.tabs.get().size(), static_cast<std::size_t>(kTabs));
  EXPECT_EQ(sessions_.activeSessions.get(), static_cast<std::int64_t>(state.tabs.get().size()));
  EXPECT_EQ(watch_.deletedCount(), replaced);
  EXPECT_TRUE(burnedStillListening.empty()) << "burned endpoints still listening: " << burnedStillListening.size();
  EXPECT_EQ(engine_->relay().openEndpointCount(), state.tabs.get().size());
  EXPECT_GE(atStart.web, 1);
  EXPECT_LE(atEnd.total(), atStart.total() + 2);
  EXPECT_LE(descriptorsAtEnd, allowedDescriptors(atEnd));
  // The engine never took one of its processes for unresponsive: the one network process holds every tab's cookies
  // and storage, and replacing it logs every tab out and fails the loads of all.
  EXPECT_EQ(*unresponsive_, 0) << "web processes reported unresponsive";
  EXPECT_FALSE(networkProcessReplaced) << "the network process was replaced";
  EXPECT_EQ(networkProcessesStarted, 0u) << "network processes started in place of another";
  for (std::size_t i = kBurnedTabs; i < tabs.size(); ++i)
    EXPECT_EQ(untouchedShowed[i - kBurnedTabs], "cookie=tab=" + mark(i) + ";storage=" + mark(i)) << "tab " << i;
  // The test certificate's trust is lost only with the network process that held it.
  EXPECT_TRUE(trustRenewals_ == 0 || networkProcessReplaced) << "a session went without the test certificate";
  // Nothing went direct, whatever the engine's processes went through: every request reached the origin from one
  // of the proxies, and none carried their credentials.
  for (const auto& peer : peers()) EXPECT_THAT(peer, ::testing::AnyOf("127.0.0.2", "127.0.0.3", "127.0.0.5"));
  expectNoCredentialsReachedTheOrigins();
}

}  // namespace
}  // namespace tamberlyne::e2e
