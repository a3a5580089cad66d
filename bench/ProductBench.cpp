// Drives the product's own start-up (the application object, its services and the launcher window) and then what
// the launcher's Launch does, for the benchmarks. Prints report lines for the harness and exits; adds nothing to
// the program a user runs.
//
//   bench_product launcher                          the launcher window's first frame
//   bench_product launch URL PROXY...               Launch with one tab per proxy; every tab loaded, then Quit
//   bench_product burn URL ROUNDS PROXY...          one tab; plain reloads and Burn IP and Reload, alternately
// PROXY is HOST:PORT:USER:PASSWORD; the proxies become the premium list the launch draws from. Every mode also
// prints the moments of start-up as "step:" lines (the application object's own steps included), and the launch
// the moment it asks to quit, so the harness can time start-up step by step and quit to process exit.
#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "FirstFrame.h"
#include "LoadWatch.h"
#include "ProcessTree.h"
#include "ProxyArgument.h"
#include "app/gtk/Tamberlyne.h"
#include "app/gtk/TamberlyneApplication.h"
#include "app/gtk/WindowManager.h"
#include "browser/ActiveBrowserStateProvider.h"
#include "browser/BrowserWindowState.h"
#include "core/MainLoop.h"
#include "core/QuitConfirmation.h"
#include "launcher/AppConfiguration.h"
#include "launcher/LaunchRequest.h"
#include "proxy/PremiumProxyRepository.h"

namespace {

using namespace tamberlyne;
using bench::monotonicNs;

bench::LoadWatch* loadWatch = nullptr;  // the program's watch, attached once WebKit is loaded

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "bench_product: %s\n", message.c_str());
  std::fflush(stderr);
  _exit(1);
}

void report(const std::string& label, std::int64_t sinceNs) {
  const double elapsedMs = static_cast<double>(monotonicNs() - sinceNs) / 1e6;
  std::printf("%s\n", bench::reportLine(label, elapsedMs, bench::measureTree(getpid()), bench::framesPainted()).c_str());
  std::fflush(stdout);
}

// WebKit's view type, from the WebKit the engine has just loaded (the program links none).
GType webViewType() {
  void* webkit = ::dlopen("libwebkitgtk-6.0.so.4", RTLD_LAZY | RTLD_NOLOAD);
  auto getType = webkit ? reinterpret_cast<GType (*)()>(::dlsym(webkit, "webkit_web_view_get_type")) : nullptr;
  if (!getType) fail("WebKit is not loaded");
  return getType();
}

// What the launcher's Launch does with a form set to premium proxies, N tabs and the address.
void launch(app::Tamberlyne& product, const std::string& url, const std::vector<bench::ProxyArgument>& proxies,
            std::size_t tabs) {
  const auto preset = launcher::launcherTabPresetFromTabCount(static_cast<std::int64_t>(tabs));
  if (!preset) fail("no launcher preset opens " + std::to_string(tabs) + " tabs");
  std::vector<proxy::DecryptedPremiumProxy> rows;
  for (const auto& p : proxies)
    rows.push_back({static_cast<std::int64_t>(rows.size() + 1), p.host, p.port, p.username, p.password, ""});
  proxy::PremiumProxyRepository::shared().proxies.set(rows);

  launcher::LauncherSettings settings;
  settings.address = url;
  settings.numberOfTabs = *preset;
  settings.isVPNEnabled = true;
  settings.isPremiumProxyEnabled = true;
  settings.selectedVPN = proxy::VPNType::vpn1;
  settings.selectedRegion = proxy::RegionType::uk;
  const auto& configuration = launcher::AppConfiguration::production();
  const auto request = launcher::makeLaunchRequest(settings, configuration);
  bench::reportStep("launch");
  // The engine first (loading WebKit), so that the watch can name WebKit's view type before the first view.
  app::WindowManager::shared().webEngine();
  if (loadWatch) loadWatch->attach(webViewType());
  app::WindowManager::shared().openBrowserWindow(request, product.themeManager(), product.sessionManager(),
                                                 configuration);
  bench::reportStep("browser window made");
}

// Marks the end of GApplication's own start-up (GTK initialised), before the application object's handler runs.
gboolean gtkStarted(GSignalInvocationHint*, guint, const GValue*, gpointer) {
  bench::reportStep("gtk start-up");
  return FALSE;  // once
}

// Alternates a plain reload and a burn of the one tab, timing each until its page has loaded again.
class BurnRounds {
 public:
  explicit BurnRounds(int rounds) : remaining_(rounds * 2) {}

  void pageLoaded() {
    if (stepStartNs_) report(burning_ ? "burn" : "reload", *stepStartNs_);
    if (remaining_-- == 0) _exit(0);
    // A short pause lets the page's late requests (the icon) settle before the next step.
    core::mainLoop().postAfter(std::chrono::milliseconds(150), [this] { step(); });
  }

 private:
  void step() {
    auto state = browser::ActiveBrowserStateProvider::shared().current.get();
    if (!state || !state->selectedTab()) fail("no browser window with a selected tab");
    burning_ = stepStartNs_.has_value() && !burning_;
    stepStartNs_ = monotonicNs();
    if (burning_) {
      state->burnProxyAndReload(state->selectedTab()->id());
    } else {
      state->selectedTab()->reload();
    }
  }

  int remaining_;
  bool burning_ = false;
  std::optional<std::int64_t> stepStartNs_;
};

}  // namespace

int main(int argc, char** argv) {
  bench::processStartNs();
  bench::reportStep("main");
  bench::countFrames();
  app::Tamberlyne::stepObserver = [](const char* name) { bench::reportStep(name); };
  const std::vector<std::string> args(argv + 1, argv + argc);
  const std::string mode = args.empty() ? "" : args[0];
  std::string url;
  int rounds = 0;
  std::vector<bench::ProxyArgument> proxies;
  if (mode == "launch" && args.size() >= 3) {
    url = args[1];
    for (std::size_t i = 2; i < args.size(); ++i) proxies.push_back(bench::ProxyArgument::parse(args[i]));
  } else if (mode == "burn" && args.size() >= 4) {
    url = args[1];
    rounds = std::stoi(args[2]);
    for (std::size_t i = 3; i < args.size(); ++i) proxies.push_back(bench::ProxyArgument::parse(args[i]));
  } else if (mode != "launcher") {
    std::fprintf(stderr, "usage: %s launcher | launch URL PROXY... | burn URL ROUNDS PROXY...\n", argv[0]);
    return 2;
  }

  std::size_t loaded = 0;
  BurnRounds burnRounds(rounds);
  std::optional<bench::LoadWatch> watch;
  if (mode == "launch") {
    watch.emplace([&](WebKitWebView*, bool ok) {
      if (!ok) fail("a tab's load failed");
      if (++loaded != proxies.size()) return;
      report("product", bench::processStartNs());
      // Quit as the user does (File > Quit, with the confirmation answered), and let the process end by itself.
      bench::reportStep("quit");
      core::skipQuitConfirmationOnce() = true;
      core::mainLoop().post([] { Gio::Application::get_default()->activate_action("quit"); });
    });
  } else if (mode == "burn") {
    watch.emplace([&](WebKitWebView*, bool ok) {
      if (!ok) fail("the tab's load failed");
      burnRounds.pageLoaded();
    });
  }
  loadWatch = watch ? &*watch : nullptr;

  app::TamberlyneApplication application;
  g_type_class_unref(g_type_class_ref(G_TYPE_APPLICATION));
  g_signal_add_emission_hook(g_signal_lookup("startup", G_TYPE_APPLICATION), 0, gtkStarted, nullptr, nullptr);
  // After the application object's own start-up handler: watch for the launcher window it is about to open.
  application.application()->signal_startup().connect(
      [&] {
        auto& windows = app::WindowManager::shared();
        auto original = windows.onWindowCreated;
        windows.onWindowCreated = [&, original, first = true](Gtk::Window& window) mutable {
          if (original) original(window);
          if (!std::exchange(first, false)) return;
          bench::reportStep("launcher window made");
          if (mode == "launcher") {
            bench::onFirstFrame(GTK_WIDGET(window.gobj()), [] {
              report("launcher", bench::processStartNs());
              _exit(0);
            });
          } else {
            bench::onFirstFrame(GTK_WIDGET(window.gobj()), [] { bench::reportStep("launcher first frame"); });
            // As the launcher's Launch would, once the launcher window is up.
            core::mainLoop().post([&] {
              launch(*application.tamberlyne(), url, proxies, mode == "burn" ? 1 : proxies.size());
            });
          }
        };
      },
      true);
  return application.run();
}
