// Runs the benchmarks side by side and prints one table per measure (medians and ratios), keeping the latest tables
// in the README. Starts and stops its own page server and proxies on loopback; expects a display (Xvfb) and a
// session bus, which bench/run.sh provides.
//
//   bench_harness --bin DIR [--runs N] [--readme FILE] [--only launch|burn|launcher]
#include <gtk/gtk.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webkit/webkit.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "PageServer.h"
#include "ProcessTree.h"
#include "ProxyArgument.h"
#include "Tinyproxy.h"
#include "app/RendererChoice.h"

namespace fs = std::filesystem;
using namespace tamberlyne;
using bench::ProxyArgument;

namespace {

// One run's measures as parsed from its report line; a field the line lacks stays 0.
struct Sample {
  double elapsedMs = 0;
  double pssKiB = 0;
  double cpuMs = 0;
};

// The report lines of one program run, by label ("product", "bare", "burn", "step:main", …), in order; the last is
// "exit", the moment the program's own process ended.
using Lines = std::vector<std::pair<std::string, Sample>>;

// Variables set for one program; an empty value removes the variable.
using Environment = std::vector<std::pair<std::string, std::string>>;

// Finds a process's direct children by scanning every numeric entry in /proc and reading the
// parent id from its stat file. Processes that vanish mid-scan simply yield no line and are
// skipped.
std::set<pid_t> childrenOf(pid_t parent) {
  std::set<pid_t> found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string text;
    if (!std::getline(stat, text)) continue;
    // The command name sits in parentheses and may itself contain spaces or ')', so the last ')'
    // marks its end; two characters on ("> ") begin the state field, followed by the parent pid.
    const auto close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(text.substr(close + 2));
    std::string state;
    pid_t ppid = 0;
    fields >> state >> ppid;
    if (ppid == parent) found.insert(static_cast<pid_t>(std::stol(name)));
  }
  return found;
}

// Reads "key=value" words such as "elapsed_ms=812.4 pss_kib=204800 cpu_ms=950"; words without '='
// and unknown keys are ignored, and a value that is not a number makes std::stod throw, which
// fails the whole run.
Sample parseSample(const std::string& fields) {
  Sample sample;
  std::istringstream in(fields);
  for (std::string field; in >> field;) {
    const auto equals = field.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = field.substr(0, equals);
    const double value = std::stod(field.substr(equals + 1));
    if (key == "elapsed_ms") sample.elapsedMs = value;
    if (key == "pss_kib") sample.pssKiB = value;
    if (key == "cpu_ms") sample.cpuMs = value;
  }
  return sample;
}

// Starts bench programs with their start stamp and their own XDG folders, reads their report lines, and waits until
// every process they started has gone (this process adopts orphans), so that runs never overlap.
class Runner {
 public:
  // As a child subreaper this process inherits any descendant whose parent dies first, so
  // childrenOf(getpid()) sees the web and network processes a bench program leaves behind.
  Runner(fs::path binDir, fs::path workDir) : binDir_(std::move(binDir)), workDir_(std::move(workDir)) {
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  }

  // Children that are ours for the whole run (the proxies) and never waited for.
  void keepChildren() { kept_ = childrenOf(::getpid()); }

  // Each call blocks until the program has exited and its leftovers are gone, then returns its
  // report lines plus a final "exit" entry; any failure throws instead.
  Lines run(const std::string& program, const std::vector<std::string>& args, const std::string& home,
            const Environment& environment = {}) {
    // The home is keyed by label, not by run, so every run under the same label reuses the same
    // folders and whatever the program left in them.
    const fs::path homeDir = workDir_ / "homes" / home;
    for (const char* sub : {"config/tamberlyne", "state", "cache", "data"}) fs::create_directories(homeDir / sub);
    // Every service off: a bench run talks to nothing but its page server and proxies.
    std::ofstream(homeDir / "config/tamberlyne/services.json")
        << R"({"remoteConfigURL":"","updateFeedURL":"","premiumServiceBaseURL":"","premiumPayloadKey":"",)"
        << R"("premiumPayloadIV":"","telemetryUploadURL":""})";
    const fs::path log = workDir_ / "programs.log";

    // The child's stdout goes into this pipe; its stderr goes to the shared log instead.
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
    const std::string path = (binDir_ / program).string();
    std::vector<std::string> argv{path};
    argv.insert(argv.end(), args.begin(), args.end());
    // The stamp is taken before fork and handed down in TB_BENCH_T0_NS, so the program's elapsed
    // times and the "exit" entry share one origin.
    const std::int64_t t0 = bench::monotonicNs();
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    // Only the child runs this branch; its environment changes never reach the harness.
    if (pid == 0) {
      ::setenv("TB_BENCH_T0_NS", std::to_string(t0).c_str(), 1);
      ::setenv("XDG_CONFIG_HOME", (homeDir / "config").c_str(), 1);
      ::setenv("XDG_STATE_HOME", (homeDir / "state").c_str(), 1);
      ::setenv("XDG_CACHE_HOME", (homeDir / "cache").c_str(), 1);
      ::setenv("XDG_DATA_HOME", (homeDir / "data").c_str(), 1);
      // Applied after the XDG settings, so an entry here can override them; an empty value unsets,
      // e.g. {"GSK_RENDERER", ""} lets GTK choose its own renderer.
      for (const auto& [name, value] : environment) {
        if (value.empty()) {
          ::unsetenv(name.c_str());
        } else {
          ::setenv(name.c_str(), value.c_str(), 1);
        }
      }
      ::dup2(out[1], STDOUT_FILENO);
      // If the log cannot be opened the child keeps the harness's stderr.
      if (FILE* err = std::fopen(log.c_str(), "a")) ::dup2(fileno(err), STDERR_FILENO);
      ::close(out[0]);
      ::close(out[1]);
      // execv needs a null-terminated array of char*; these point into argv's strings, which live
      // until exec replaces the process.
      std::vector<char*> raw;
      for (auto& a : argv) raw.push_back(a.data());
      raw.push_back(nullptr);
      ::execv(raw[0], raw.data());
      ::_exit(127);
    }
    ::close(out[1]);
    // The program's own end, seen at once (its web processes may hold its output open for a while after it).
    const int exited = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    // The pidfd turns readable the moment the process ends, independently of who still holds the
    // pipe open.
    if (exited < 0) throw std::runtime_error("pidfd_open failed");
    Lines lines;
    std::string buffer;
    // One program gets 120 s in all from here; past that it is killed and the run counts as
    // failed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    bool timedOut = false;
    bool outputOpen = true;
    std::int64_t exitNs = 0;
    // Non-blocking with a zero timeout; returns true only when bytes arrived, and marks the output
    // closed on end of file or a read error.
    const auto readSome = [&](int timeoutMs) {
      pollfd poller{out[0], POLLIN, 0};
      if (::poll(&poller, 1, timeoutMs) <= 0) return false;
      char chunk[4096];
      const ssize_t got = ::read(out[0], chunk, sizeof chunk);
      if (got <= 0) outputOpen = false;
      else buffer.append(chunk, static_cast<std::size_t>(got));
      return got > 0;
    };
    // Output is drained while waiting, so a program writing more than the pipe holds is never
    // stuck on a full pipe before it can exit.
    while (exitNs == 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        timedOut = true;
        break;
      }
      pollfd pollers[2] = {{exited, POLLIN, 0}, {out[0], POLLIN, 0}};
      // Once the pipe is closed only the pidfd is polled; a zero or failed poll just loops back to
      // the deadline check.
      if (::poll(pollers, outputOpen ? 2 : 1, static_cast<int>(left.count())) <= 0) continue;
      // The exit moment is stamped when the pidfd is seen, before any further reading, so "exit"
      // is not delayed by the drain.
      if (pollers[0].revents) exitNs = bench::monotonicNs();
      if (outputOpen && pollers[1].revents) readSome(0);
    }
    // Takes only what is already buffered; it stops at the first empty poll instead of waiting for
    // end of file, which descendants holding the pipe could postpone.
    while (outputOpen && readSome(0)) {
    }
    ::close(exited);
    ::close(out[0]);
    // A killed program is still reaped below and then reported as timed out.
    if (timedOut) ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Leftover processes are waited out before the report is parsed, so the next run starts on a
    // quiet machine.
    settle();

    // Only lines starting "TB_BENCH " count; 9 is that prefix's length, the label runs to the next
    // space and the rest is fields, e.g. "TB_BENCH bare elapsed_ms=900 pss_kib=150000 cpu_ms=700"
    // gives label "bare".
    std::istringstream text(buffer);
    for (std::string line; std::getline(text, line);) {
      if (line.rfind("TB_BENCH ", 0) != 0) continue;
      const auto space = line.find(' ', 9);
      lines.emplace_back(line.substr(9, space - 9), parseSample(line.substr(space + 1)));
    }
    // A run with no report line fails even if it exited with status 0.
    if (timedOut || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || lines.empty()) {
      throw std::runtime_error(program + " failed (" + (timedOut ? "timed out" : "exit status " +
                               std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1)) +
                               "); its messages are in " + log.string());
    }
    // Only elapsedMs is filled: e.g. t0 at 5,000,000,000 ns and exit seen at 5,850,000,000 ns give
    // 850 ms.
    Sample exit;
    exit.elapsedMs = static_cast<double>(exitNs - t0) / 1e6;
    lines.emplace_back("exit", exit);
    return lines;
  }

 private:
  // Waits for the web and network processes the program left (now adopted by us) to end; kills them after 15 s.
  void settle() {
    // The grace period for leftovers starts after the program itself has been reaped.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    for (;;) {
      // Reaps every exited adopted child without blocking; until reaped a dead child stays in
      // /proc and would keep counting as left over.
      while (::waitpid(-1, nullptr, WNOHANG) > 0) {
      }
      // The kept children (the proxies) are never waited for or killed.
      std::set<pid_t> left;
      for (pid_t pid : childrenOf(::getpid()))
        if (!kept_.count(pid)) left.insert(pid);
      // The loop ends only when no unkept child remains.
      if (left.empty()) break;
      // Past the deadline every survivor is killed again on each 20 ms pass until it has gone and
      // been reaped.
      if (std::chrono::steady_clock::now() > deadline) {
        for (pid_t pid : left) ::kill(pid, SIGKILL);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A moment for the machine to settle between runs.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }

  // Folder holding the bench programs, run by name from it.
  fs::path binDir_;
  // Per-run homes and the shared programs.log live under here.
  fs::path workDir_;
  // Children alive when keepChildren was called; filled once, after the proxies have started.
  std::set<pid_t> kept_;
};

// Takes a copy, so callers' run-by-run order is kept for ratio; an empty list gives 0, and an even
// count averages the two middle values, e.g. {10, 1, 3, 2} sorts to 1, 2, 3, 10 and gives 2.5.
double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// Fixed-point text with the given number of decimals, e.g. fixed(850.6, 0) is "851" and
// fixed(12.34, 1) is "12.3".
std::string fixed(double value, int digits) {
  std::ostringstream out;
  out.setf(std::ios::fixed);
  out.precision(digits);
  out << value;
  return out.str();
}

// The ratio A/B run by run: "median (min–max)".
std::string ratio(const std::vector<double>& a, const std::vector<double>& b) {
  // Values are paired by index, so a[i] and b[i] must come from the same interleaved round; pairs
  // whose divisor is not positive are dropped and the longer list's tail is ignored. E.g. a =
  // {120, 90, 100}, b = {100, 100, 100} give "1.00 (0.90–1.20)".
  std::vector<double> ratios;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    if (b[i] > 0) ratios.push_back(a[i] / b[i]);
  // With no usable pair the cell shows a dash.
  if (ratios.empty()) return "–";
  const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
  return fixed(median(ratios), 2) + " (" + fixed(*low, 2) + "–" + fixed(*high, 2) + ")";
}

// Three parallel lists, one entry per run, in run order, which ratio relies on.
struct Series {
  std::vector<double> elapsedMs, pssMiB, cpuMs;
  void add(const Sample& s) {
    elapsedMs.push_back(s.elapsedMs);
    // Pss is kept in MiB, e.g. 204800 KiB becomes 200.
    pssMiB.push_back(s.pssKiB / 1024);
    cpuMs.push_back(s.cpuMs);
  }
};

// The first line with that label; a missing one throws and ends the whole harness.
const Sample& only(const Lines& lines, const std::string& label) {
  for (const auto& [name, sample] : lines)
    if (name == label) return sample;
  throw std::runtime_error("no \"" + label + "\" report");
}

// One line describing the machine for the results header, read from /proc, uname and the GTK and
// WebKitGTK libraries this harness runs with.
std::string machine() {
  std::string cpu = "unknown processor";
  std::ifstream cpuinfo("/proc/cpuinfo");
  for (std::string line; std::getline(cpuinfo, line);) {
    if (line.rfind("model name", 0) == 0) {
      // Skips ": " after the key, leaving just the processor's name; only the first processor's
      // line is used.
      cpu = line.substr(line.find(':') + 2);
      break;
    }
  }
  long memKiB = 0;
  std::ifstream meminfo("/proc/meminfo");
  for (std::string line; std::getline(meminfo, line);) {
    // std::stol skips the padding and stops at " kB"; integer division then floors, e.g. 16318000
    // kB shows as 15 GiB.
    if (line.rfind("MemTotal:", 0) == 0) memKiB = std::stol(line.substr(9));
  }
  utsname os{};
  ::uname(&os);
  std::ostringstream out;
  out << cpu << ", " << std::thread::hardware_concurrency() << " logical processors, " << memKiB / 1024 / 1024
      << " GiB memory, Linux " << os.release << ", WebKitGTK " << webkit_get_major_version() << "."
      << webkit_get_minor_version() << "." << webkit_get_micro_version() << ", GTK " << gtk_get_major_version()
      << "." << gtk_get_minor_version() << "." << gtk_get_micro_version() << ", Xvfb";
  return out.str();
}

// Minute-precision UTC time for the header.
std::string utcNow() {
  const std::time_t now = std::time(nullptr);
  char text[64];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
  return text;
}

// Defaults: five measured runs, every table, and launches with 1, 5 and 20 tabs.
struct Options {
  fs::path binDir;
  fs::path readme;
  int runs = 5;
  std::string only;
  std::vector<int> tabs{1, 5, 20};
};

// Every flag takes the following argument as its value; a flag given last with no value, or any
// unknown word, throws the usage text.
Options parseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--bin" && hasValue) options.binDir = argv[++i];
    else if (arg == "--readme" && hasValue) options.readme = argv[++i];
    else if (arg == "--runs" && hasValue) options.runs = std::max(1, std::stoi(argv[++i]));
    else if (arg == "--only" && hasValue) options.only = argv[++i];
    else if (arg == "--tabs" && hasValue) {
      // A --tabs list replaces the defaults, e.g. "2,10" gives {2, 10}; a non-number throws from
      // std::stoi.
      options.tabs.clear();
      std::istringstream list(argv[++i]);
      for (std::string n; std::getline(list, n, ',');) options.tabs.push_back(std::stoi(n));
    }
    else throw std::invalid_argument("usage: bench_harness --bin DIR [--runs N] [--readme FILE] [--only launch|burn|launcher] "
                                     "[--tabs 1,5,20]");
  }
  // Only --bin is required.
  if (options.binDir.empty()) throw std::invalid_argument("--bin DIR is required");
  return options;
}

// The first count proxies as command-line words; count must not exceed proxies.size().
std::vector<std::string> proxyArgs(const std::vector<ProxyArgument>& proxies, std::size_t count) {
  std::vector<std::string> args;
  for (std::size_t i = 0; i < count; ++i) args.push_back(proxies[i].toString());
  return args;
}

// The renderer the floor draws with: the one the product picks for itself on this machine (cairo without a GPU), so
// that both sides pay for the same drawing; and GTK's own choice (OpenGL), for the second column.
struct Floors {
  // Environment for the floor programs so they draw as the product would on this machine.
  Environment sameRenderer;
  // Removing GSK_RENDERER leaves the renderer to GTK.
  Environment gtkChoice{{"GSK_RENDERER", ""}};
  // Text for the table headings.
  std::string renderer;  // what the product picks, or "GTK's own choice"
  // True only when the product picks a renderer itself, which is when the extra GTK's-own-choice
  // runs are worth making.
  bool differ = false;
};

// Decided from the harness's own environment and the GPU check, so it matches the product only
// when both run under the same environment.
Floors floors() {
  Floors f;
  const auto picked = app::preferredRenderer(std::getenv("GSK_RENDERER"), std::getenv("LIBGL_ALWAYS_SOFTWARE"),
                                             app::hasGpuDevice());
  // With no pick the floor just unsets GSK_RENDERER, which makes sameRenderer and gtkChoice
  // identical, hence differ is false.
  if (picked) {
    // What the product sets for itself with it: GDK's OpenGL off (WebKit then composites on the processor too).
    const std::string gdkDebug = app::withGlDisabled(std::getenv("GDK_DEBUG"));
    // The heading names both variables the floor programs will receive.
    f.renderer = "GSK_RENDERER=" + *picked + " and GDK_DEBUG=" + gdkDebug;
    f.sameRenderer = {{"GSK_RENDERER", *picked}, {"GDK_DEBUG", gdkDebug}};
  } else {
    f.renderer = "GTK's own choice";
    f.sameRenderer = {{"GSK_RENDERER", ""}};
  }
  // Both columns of the tables run only when this is true.
  f.differ = picked.has_value();
  return f;
}

// Quit to the end of the program's own process, run by run: from its "quit" step to its exit.
double quitToExitMs(const Lines& lines) { return only(lines, "exit").elapsedMs - only(lines, "step:quit").elapsedMs; }

// The "step:" moments of several runs of one program: each step's median, in the order of the first run.
struct StepSeries {
  // Step names in first-seen order across all runs added; a step that first shows up in a later
  // run goes at the end.
  std::vector<std::string> order;
  std::map<std::string, std::vector<double>> ms;
  void add(const Lines& lines) {
    for (const auto& [label, sample] : lines) {
      if (label.rfind("step:", 0) != 0) continue;
      const std::string name = label.substr(5);
      // Labels without the "step:" prefix, such as "bare" or "exit", were skipped above.
      if (!ms.count(name)) order.push_back(name);
      ms[name].push_back(sample.elapsedMs);
    }
  }
};

// Rows follow the product's steps, then bare-only steps; "took" is the gap to the previous product
// step's median, e.g. "main" at 40 ms and "gtk start-up" at 110 ms give 40 ms and 70 ms.
std::string stepsTable(const StepSeries& product, const StepSeries& bare, int runs) {
  std::ostringstream table;
  table << "### 4. Start-up step by step\n\n"
        << "Launch with one tab: the moment each step ended, in ms from process start (medians of " << runs
        << " runs; the launch runs of table 1 at N = 1), and the time the step took. The application object's steps "
           "are reported by itself; \"gtk start-up\" is the end of GTK's own initialisation, \"first load "
           "started\" the first tab's request handed to the engine, \"first load committed\" its first answer.\n\n"
        << "| step | product: at | product: took | bare: at |\n|---|---|---|---|\n";
  // Bare-only rows neither show a "took" nor move this reference.
  double previous = 0;
  std::vector<std::string> names = product.order;
  for (const auto& name : bare.order)
    if (!product.ms.count(name)) names.push_back(name);
  for (const auto& name : names) {
    std::string label = name;
    std::replace(label.begin(), label.end(), '_', ' ');
    const auto p = product.ms.find(name);
    const auto b = bare.ms.find(name);
    const double at = p == product.ms.end() ? 0 : median(p->second);
    table << "| " << label << " | " << (p == product.ms.end() ? "–" : fixed(at, 0) + " ms") << " | "
          << (p == product.ms.end() ? "–" : fixed(at - previous, 0) + " ms") << " | "
          << (b == bare.ms.end() ? "–" : fixed(median(b->second), 0) + " ms") << " |\n";
    if (p != product.ms.end()) previous = at;
  }
  return table.str();
}

// For each tab count: one unmeasured warm-up of each side, then rounds alternating product and
// bare (and bare GL when the renderers differ), so drift hits both sides alike. The step table is
// built from the N = 1 runs and returned through steps.
std::string launchTable(Runner& runner, const std::string& url, const std::vector<ProxyArgument>& proxies, int runs,
                        const std::vector<int>& tabCounts, std::string& steps) {
  const Floors floor = floors();
  std::ostringstream table;
  table << "### 1. Launch to loaded, and quit\n\n"
        << "From process start until every tab has loaded; Pss and CPU time summed over the process tree (UI, web and "
           "network processes) at that moment. Then Quit, until the program's own process has ended. Product: Launch "
           "with N tabs through N proxies; bare: one WebKitGTK window with N views, drawn with the renderer the "
           "product picks on this machine (" << floor.renderer << "); bare GL: the same with GTK's own choice of "
           "renderer. Medians of " << runs << " interleaved runs; ratios product/bare run by run, median (min–max). "
           "Goal: at most 1.00 in time, memory and quit to exit.\n\n"
        << "| N | time product | time bare | time ratio | Pss product | Pss bare | Pss ratio | CPU ratio | "
           "quit to exit product | quit to exit bare | quit ratio | time ratio, bare GL | Pss ratio, bare GL |\n"
           "|---|---|---|---|---|---|---|---|---|---|---|---|---|\n";
  // Each entry pairs product (first) and bare (second) samples for one tab count.
  std::map<int, std::pair<Series, Series>> byTabs;
  StepSeries productSteps, bareSteps;
  for (int tabs : tabCounts) {
    auto args = proxyArgs(proxies, static_cast<std::size_t>(tabs));
    auto productArgs = args;
    productArgs.insert(productArgs.begin(), {"launch", url});
    auto bareArgs = args;
    bareArgs.insert(bareArgs.begin(), url);
    // Warm-up results are discarded.
    runner.run("bench_product", productArgs, "product");  // warm-up
    runner.run("bench_bare_webkit", bareArgs, "bare", floor.sameRenderer);
    auto& [product, bare] = byTabs[tabs];
    Series bareGL;
    std::vector<double> productQuit, bareQuit;
    for (int r = 0; r < runs; ++r) {
      const auto productLines = runner.run("bench_product", productArgs, "product");
      const auto bareLines = runner.run("bench_bare_webkit", bareArgs, "bare", floor.sameRenderer);
      product.add(only(productLines, "product"));
      bare.add(only(bareLines, "bare"));
      productQuit.push_back(quitToExitMs(productLines));
      bareQuit.push_back(quitToExitMs(bareLines));
      // Only single-tab launches feed the step table.
      if (tabs == 1) {
        productSteps.add(productLines);
        bareSteps.add(bareLines);
      }
      // The GL floor runs inside the same round, right after the other two.
      if (floor.differ) bareGL.add(only(runner.run("bench_bare_webkit", bareArgs, "bare", floor.gtkChoice), "bare"));
      std::cerr << "launch N=" << tabs << " run " << r + 1 << "/" << runs << "\n";
    }
    // Without a separate GL run the GL columns repeat the bare comparison.
    const auto& gl = floor.differ ? bareGL : bare;
    table << "| " << tabs << " | " << fixed(median(product.elapsedMs), 0) << " ms | " << fixed(median(bare.elapsedMs), 0)
          << " ms | " << ratio(product.elapsedMs, bare.elapsedMs) << " | " << fixed(median(product.pssMiB), 1)
          << " MiB | " << fixed(median(bare.pssMiB), 1) << " MiB | " << ratio(product.pssMiB, bare.pssMiB) << " | "
          << ratio(product.cpuMs, bare.cpuMs) << " | " << fixed(median(productQuit), 0) << " ms | "
          << fixed(median(bareQuit), 0) << " ms | " << ratio(productQuit, bareQuit) << " | "
          << ratio(product.elapsedMs, gl.elapsedMs) << " | " << ratio(product.pssMiB, gl.pssMiB) << " |\n";
  }
  // Needs both N = 1 and N = 20 in the tab list; 19 is the number of added tabs, e.g. 300 MiB at
  // one tab and 680 MiB at twenty give 20.0 MiB per tab.
  if (byTabs.count(1) && byTabs.count(20)) {
    const auto perTab = [&](bool productSide) {
      const auto& one = productSide ? byTabs[1].first : byTabs[1].second;
      const auto& twenty = productSide ? byTabs[20].first : byTabs[20].second;
      return (median(twenty.pssMiB) - median(one.pssMiB)) / 19;
    };
    table << "\nPss per extra tab (N = 1 to 20): product " << fixed(perTab(true), 1) << " MiB, bare "
          << fixed(perTab(false), 1) << " MiB (goal: product no more than bare).\n";
  }
  // The step table stays empty if N = 1 was not among the tab counts.
  if (!productSteps.order.empty()) steps = stepsTable(productSteps, bareSteps, runs);
  return table.str();
}

// The rounds of one burn run, without the first (warm-up) round: the reloads and the burns.
std::pair<Series, Series> burnRounds(const Lines& lines, const std::string& reloadLabel, const std::string& burnLabel) {
  Series reload, burn;
  bool warm = false;
  for (const auto& [label, sample] : lines) {
    if (label == burnLabel && !warm) {
      warm = true;
      continue;
    }
    if (!warm) continue;
    if (label == burnLabel) burn.add(sample);
    if (label == reloadLabel) reload.add(sample);
  }
  return {reload, burn};
}

// One long run per side yields many rounds, so this table does not repeat whole runs; it needs at
// least 8 proxies.
std::string burnTable(Runner& runner, const std::string& url, const std::vector<ProxyArgument>& proxies, int runs) {
  // At least five runs' worth, e.g. --runs 3 gives "11".
  const std::string rounds = std::to_string(std::max(runs, 5) * 2 + 1);  // the first round is a warm-up
  // The two programs take their words in different orders: "burn URL ROUNDS" for the product,
  // "--burn ROUNDS URL" for the bare one.
  auto productArgs = proxyArgs(proxies, 8);
  productArgs.insert(productArgs.begin(), {"burn", url, rounds});
  auto bareArgs = proxyArgs(proxies, 8);
  bareArgs.insert(bareArgs.begin(), {"--burn", rounds, url});
  // The product's reports are labelled "reload" and "burn", the bare program's "bare-reload" and
  // "bare-burn".
  const auto [reload, burn] = burnRounds(runner.run("bench_product", productArgs, "product"), "reload", "burn");
  const Floors floor = floors();
  const auto [bareReload, bareBurn] =
      burnRounds(runner.run("bench_bare_webkit", bareArgs, "bare", floor.sameRenderer), "bare-reload", "bare-burn");
  std::ostringstream table;
  table << "### 2. Burn IP and Reload\n\n"
        << "One tab of the product: Burn IP and Reload (next proxy, new store and web view) until the page has loaded "
           "again, against a plain reload of the same page in the same tab; alternated, "
        << burn.elapsedMs.size() << " of each after a warm-up. Beside it the same pair in the bare program: a new "
           "session on the next proxy with a new view in place of the old, against a reload, drawn as the product "
           "draws on this machine (" << floor.renderer << "). Goal: the product's ratio at most the bare "
           "engine's.\n\n"
        << "| | burn and reload | plain reload | ratio |\n|---|---|---|---|\n"
        << "| product | " << fixed(median(burn.elapsedMs), 0) << " ms | " << fixed(median(reload.elapsedMs), 0)
        << " ms | " << ratio(burn.elapsedMs, reload.elapsedMs) << " |\n"
        << "| bare engine | " << fixed(median(bareBurn.elapsedMs), 0) << " ms | "
        << fixed(median(bareReload.elapsedMs), 0) << " ms | " << ratio(bareBurn.elapsedMs, bareReload.elapsedMs)
        << " |\n";
  return table.str();
}

// Same pattern as the launch table: one warm-up of each, then interleaved rounds, with the GL
// empty window only when the renderers differ.
std::string launcherTable(Runner& runner, int runs) {
  const Floors floor = floors();
  runner.run("bench_product", {"launcher"}, "product");
  runner.run("bench_empty_window", {}, "empty", floor.sameRenderer);
  Series launcher, empty, emptyGL;
  for (int r = 0; r < runs; ++r) {
    launcher.add(only(runner.run("bench_product", {"launcher"}, "product"), "launcher"));
    // The empty window's report is labelled "empty-window", not by its home name.
    empty.add(only(runner.run("bench_empty_window", {}, "empty", floor.sameRenderer), "empty-window"));
    if (floor.differ) emptyGL.add(only(runner.run("bench_empty_window", {}, "empty", floor.gtkChoice), "empty-window"));
  }
  const auto& gl = floor.differ ? emptyGL : empty;
  std::ostringstream table;
  table << "### 3. Start to launcher\n\n"
        << "From process start to the first frame of the launcher window, against an empty GTK 4 (gtkmm) window's "
           "first frame drawn with the renderer the product picks on this machine (" << floor.renderer << "), and "
           "beside it the empty window with GTK's own choice (GL); medians of " << runs << " interleaved runs. Goal: "
           "at most 1.0 against the same renderer.\n\n"
        << "| | launcher | empty window | ratio | empty window, GL | ratio, GL |\n|---|---|---|---|---|---|\n"
        << "| time | " << fixed(median(launcher.elapsedMs), 0) << " ms | " << fixed(median(empty.elapsedMs), 0)
        << " ms | " << ratio(launcher.elapsedMs, empty.elapsedMs) << " | " << fixed(median(gl.elapsedMs), 0)
        << " ms | " << ratio(launcher.elapsedMs, gl.elapsedMs) << " |\n"
        << "| Pss | " << fixed(median(launcher.pssMiB), 1) << " MiB | " << fixed(median(empty.pssMiB), 1) << " MiB | "
        << ratio(launcher.pssMiB, empty.pssMiB) << " | " << fixed(median(gl.pssMiB), 1) << " MiB | "
        << ratio(launcher.pssMiB, gl.pssMiB) << " |\n"
        << "| CPU | " << fixed(median(launcher.cpuMs), 0) << " ms | " << fixed(median(empty.cpuMs), 0) << " ms | "
        << ratio(launcher.cpuMs, empty.cpuMs) << " | " << fixed(median(gl.cpuMs), 0) << " ms | "
        << ratio(launcher.cpuMs, gl.cpuMs) << " |\n";
  return table.str();
}

// Replaces the text between the two markers, markers included, with the new block; if either
// marker is missing or out of order the block is appended instead. An unreadable file leaves text
// empty, so the file is rewritten with just the block.
void keepInReadme(const fs::path& readme, const std::string& results) {
  static const std::string begin = "<!-- latest results -->", end = "<!-- end of latest results -->";
  std::string text;
  {
    std::ifstream in(readme);
    std::stringstream content;
    content << in.rdbuf();
    text = content.str();
  }
  const auto from = text.find(begin);
  const auto to = text.find(end);
  const std::string block = begin + "\n" + results + end;
  if (from != std::string::npos && to != std::string::npos && to > from) {
    // The removed span runs from the start marker to the end of the end marker; the new block
    // begins and ends with the markers again, so the next run finds them.
    text.replace(from, to + end.size() - from, block);
  } else {
    text += "\n" + block + "\n";
  }
  std::ofstream(readme, std::ios::trunc) << text;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const Options options = parseOptions(argc, argv);
    // A work folder per harness process, so concurrent harnesses do not share homes or logs.
    const fs::path work = fs::temp_directory_path() / ("tamberlyne-bench-" + std::to_string(::getpid()));
    fs::create_directories(work);
    // Programs are later run by full path built from this folder.
    Runner runner(fs::absolute(options.binDir), work);

    bench::PageServer pages;
    std::vector<std::unique_ptr<e2e::Tinyproxy>> tinyproxies;
    std::vector<ProxyArgument> proxies;
    // Twenty proxies cover the largest default tab count; each has its own credentials derived
    // from its index, e.g. i = 1 gives "bench1" and "secret7932".
    for (int i = 0; i < 20; ++i) {
      const std::string user = "bench" + std::to_string(i), password = "secret" + std::to_string(i * 7919 + 13);
      tinyproxies.push_back(std::make_unique<e2e::Tinyproxy>(work / ("proxy-" + std::to_string(i)),
                                                             e2e::Tinyproxy::Options{user, password, "127.0.0.1"}));
      proxies.push_back({"127.0.0.1", tinyproxies.back()->port(), user, password});
    }
    // Must come after every proxy has started, so settle never waits on or kills them.
    runner.keepChildren();

    std::string results = "Measured " + utcNow() + " on " + machine() + ".\n\n";
    std::string steps;
    // Steps are filled only by the launch table and printed after the other tables.
    if (options.only.empty() || options.only == "launch")
      results += launchTable(runner, pages.pageUrl(), proxies, options.runs, options.tabs, steps) + "\n";
    if (options.only.empty() || options.only == "burn")
      results += burnTable(runner, pages.pageUrl(), proxies, options.runs) + "\n";
    if (options.only.empty() || options.only == "launcher") results += launcherTable(runner, options.runs) + "\n";
    if (!steps.empty()) results += steps + "\n";
    std::cout << results << std::flush;
    if (!options.readme.empty()) keepInReadme(options.readme, results);
    // The proxies are released before the folders they were given under work are removed.
    tinyproxies.clear();
    fs::remove_all(work);
    return 0;
  } catch (const std::exception& error) {
    // Usage errors, failed runs and missing reports all end here with status 1.
    std::cerr << "bench_harness: " << error.what() << "\n";
    return 1;
  }
}
