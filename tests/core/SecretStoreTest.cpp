/*
 * Tests the libsecret-backed store twice: once with the session bus address pointed at a socket
 * path that does not exist, and once against a real GNOME Keyring started on a private
 * dbus-daemon. Every asynchronous read goes through answerOf. It hands the store a completion
 * callback, checks the callback did not run during the call, then iterates the default GLib main
 * context until it does. PrivateSecretService starts the bus first and reads its address from the
 * bus's standard output. It then starts the keyring on that address, writes an unlock password to
 * its standard input, and polls until the keyring owns the secrets name. Each test sets
 * DBUS_SESSION_BUS_ADDRESS before it constructs the store.
 */
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "TestSupport.h"
#include "core/SecretStore.h"

namespace tamberlyne::core {
namespace {

// Asks the store through `ask` without waiting, checks the answer did not come inside the call, then runs the main
// context until it comes.
template <typename Answer, typename Ask>
Answer answerOf(Ask ask) {
  bool answered = false;
  Answer answer{};
  ask([&](Answer found) {
    answered = true;
    answer = std::move(found);
  });
  // This check does not stop the test: if the callback already ran inside the call, the loop below
  // is skipped and the answer is still returned.
  EXPECT_FALSE(answered) << "the look-up answered inside the call";
  while (!answered) g_main_context_iteration(nullptr, TRUE);
  return answer;
}
SecretStore::AccountKeyReading readAndWait(const SecretStore& store) {
  // readAccountKey answers with reachability and the optional key, while lookUpAccountKey answers
  // with the optional key alone, so the two helpers differ only in the Answer type.
  return answerOf<SecretStore::AccountKeyReading>([&](auto done) { store.readAccountKey(std::move(done)); });
}
std::optional<std::string> lookUpAndWait(const SecretStore& store) {
  return answerOf<std::optional<std::string>>([&](auto done) { store.lookUpAccountKey(std::move(done)); });
}

// Each test runs in its own process, so pointing the session bus nowhere here leaves no Secret Service to reach.
TEST(LibsecretSecretStore, WithoutASecretServiceTheKeyIsAbsentAndOneLineSaysWhy) {
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tamberlyne-test-bus", 1);
  // The sink is created before the store, so anything the store logs from its construction on is
  // captured.
  testing::CapturingLogSink logs;
  LibsecretSecretStore store;

  const auto reading = readAndWait(store);
  EXPECT_FALSE(reading.reachable);
  EXPECT_EQ(reading.key, std::nullopt);
  EXPECT_EQ(lookUpAndWait(store), std::nullopt);
  // The first read, the look-up, this second read and the failed set all hit the missing service,
  // yet only one log line is expected below, so repeated failures must stay silent.
  EXPECT_FALSE(readAndWait(store).reachable);
  // With no service to reach, storing reports failure by returning false.
  EXPECT_FALSE(store.setAccountKey("SECRET-ACCOUNT-KEY"));

  const auto lines = logs.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("SecretStore: cannot read the account key - the Secret Service is not available"),
            std::string::npos)
      << lines[0];
  // No log line may contain the key text passed to setAccountKey, even though the store failed to
  // store it.
  for (const auto& line : lines) EXPECT_EQ(line.find("SECRET-ACCOUNT-KEY"), std::string::npos);
}

// A session bus of its own with an unlocked GNOME Keyring on it, as on a desktop; both are stopped by their ids.
class PrivateSecretService {
 public:
  // The three folders give the spawned daemons their own data, runtime and home directories, so
  // the test's keyring files stay under the temporary folder.
  explicit PrivateSecretService(const std::filesystem::path& folder) {
    for (const char* name : {"data", "runtime", "home"}) std::filesystem::create_directories(folder / name);
    // owner_all replaces the folder's mode with read, write and execute for the owner only, the
    // mode expected of an XDG runtime directory.
    std::filesystem::permissions(folder / "runtime", std::filesystem::perms::owner_all);
    // The edited environment is a copy used only for the spawned children; every g_environ_setenv
    // may return a new array, so the result is reassigned each time and freed once at the end.
    gchar** env = g_get_environ();
    env = g_environ_setenv(env, "XDG_DATA_HOME", (folder / "data").c_str(), TRUE);
    env = g_environ_setenv(env, "XDG_RUNTIME_DIR", (folder / "runtime").c_str(), TRUE);
    env = g_environ_setenv(env, "HOME", (folder / "home").c_str(), TRUE);

    // --print-address=1 writes the bus address to descriptor 1, which is the pipe read below, and
    // --nofork keeps the daemon as the spawned process, so its pid is the one signalled later.
    const char* busArgs[] = {"dbus-daemon", "--session", "--nofork", "--print-address=1", nullptr};
    int busOut = -1;
    if (spawn(busArgs, env, &bus_, nullptr, &busOut)) {
      // This blocks until the daemon prints a newline or closes its output. If the spawn fails,
      // address_ stays empty and the keyring is never started.
      address_ = readLine(busOut);
      ::close(busOut);
    }
    env = g_environ_setenv(env, "DBUS_SESSION_BUS_ADDRESS", address_.c_str(), TRUE);
    const char* keyringArgs[] = {"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets", nullptr};
    int keyringIn = -1;
    // With --unlock the keyring reads its password from standard input, so the password is written
    // and the pipe closed to end it.
    if (!address_.empty() && spawn(keyringArgs, env, &keyring_, &keyringIn, nullptr)) {
      const std::string password = "test-keyring";
      // running_ only becomes true if the whole password went out in a single write.
      running_ = ::write(keyringIn, password.data(), password.size()) == static_cast<ssize_t>(password.size());
      ::close(keyringIn);
      // If the write fell short, the && skips waiting on the bus entirely.
      running_ = running_ && waitForName("org.freedesktop.secrets");
    }
    g_strfreev(env);
  }
  // The keyring is stopped before the bus it runs on, and a pid of zero or less means that process
  // was never spawned.
  ~PrivateSecretService() {
    for (GPid pid : {keyring_, bus_}) {
      if (pid <= 0) continue;
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
      g_spawn_close_pid(pid);
    }
  }
  bool running() const { return running_; }
  const std::string& address() const { return address_; }

 private:
  // in and out may be null when no pipe is wanted. Standard output goes to /dev/null unless an out
  // pipe is asked for, and G_SPAWN_DO_NOT_REAP_CHILD leaves the child for the destructor's
  // waitpid.
  static bool spawn(const char** argv, gchar** env, GPid* pid, int* in, int* out) {
    return g_spawn_async_with_pipes(nullptr, const_cast<gchar**>(argv), env,
                                    static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                                             (out ? 0 : G_SPAWN_STDOUT_TO_DEV_NULL) |
                                                             G_SPAWN_STDERR_TO_DEV_NULL),
                                    nullptr, nullptr, pid, in, out, nullptr, nullptr);
  }
  // It reads one byte at a time so nothing past the newline is consumed. It stops at end of file
  // or on a read error and returns what it has, possibly empty.
  static std::string readLine(int fd) {
    std::string line;
    char c = 0;
    while (::read(fd, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }
  // Up to 200 NameHasOwner calls with 100 ms pauses, about 20 seconds, give the keyring time to
  // claim the name; a failed call counts as not yet owned and is retried.
  bool waitForName(const char* name) const {
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
        address_.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    if (!connection) return false;
    bool owned = false;
    for (int attempt = 0; attempt < 200 && !owned; ++attempt) {
      GVariant* reply = g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                    "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", name),
                                                    G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
      if (reply) {
        gboolean has = FALSE;
        g_variant_get(reply, "(b)", &has);
        g_variant_unref(reply);
        owned = has;
      }
      if (!owned) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    g_object_unref(connection);
    return owned;
  }

  GPid bus_ = 0;
  GPid keyring_ = 0;
  std::string address_;
  bool running_ = false;
};

TEST(LibsecretSecretStore, AgainstARealKeyringTheLookUpAnswersWithWhatIsStored) {
  // g_find_program_in_path returns an allocated path or null; after the free only the pointer's
  // nullness is used, never its contents.
  const auto installed = [](const char* program) {
    gchar* path = g_find_program_in_path(program);
    g_free(path);
    return path != nullptr;
  };
  if (!installed("gnome-keyring-daemon") || !installed("dbus-daemon")) {
    GTEST_SKIP() << "gnome-keyring-daemon and dbus-daemon are not installed (scripts/setup.sh installs them)";
  }
  testing::TempDir folder;
  PrivateSecretService service(folder.path());
  ASSERT_TRUE(service.running()) << "the keyring did not start on its own session bus";
  ::setenv("DBUS_SESSION_BUS_ADDRESS", service.address().c_str(), 1);
  testing::CapturingLogSink logs;
  LibsecretSecretStore store;

  // A reachable service with nothing stored answers reachable with no key, which keeps "empty"
  // apart from "unreachable".
  const auto empty = readAndWait(store);
  EXPECT_TRUE(empty.reachable);
  EXPECT_EQ(empty.key, std::nullopt) << "nothing stored yet";
  EXPECT_EQ(lookUpAndWait(store), std::nullopt);
  ASSERT_TRUE(store.setAccountKey(" SECRET-ACCOUNT-KEY"));
  // The leading blank comes back intact, so the store neither trims on write nor on read.
  EXPECT_EQ(lookUpAndWait(store), " SECRET-ACCOUNT-KEY") << "the key as stored, blank included";
  const auto stored = readAndWait(store);
  EXPECT_TRUE(stored.reachable);
  EXPECT_EQ(stored.key, " SECRET-ACCOUNT-KEY");
  // Storing the empty text reports success, and the look-up afterwards finds nothing.
  ASSERT_TRUE(store.setAccountKey(""));
  EXPECT_EQ(lookUpAndWait(store), std::nullopt) << "an empty key removes it";
  EXPECT_TRUE(logs.lines().empty());
}

}  // namespace
}  // namespace tamberlyne::core
