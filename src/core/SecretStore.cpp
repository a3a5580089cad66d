/*
 * Keeps the account key in the desktop's Secret Service through libsecret, under one schema with a
 * single "kind" attribute. readAccountKey starts an asynchronous look-up and passes a
 * heap-allocated PendingLookup as user data; the callback takes ownership of it, frees the
 * password and error, and turns them through readingOf into an AccountKeyReading. setAccountKey
 * stores or clears synchronously. Both paths share unavailableReported_: the first failure logs
 * one line, and the next success arms it again.
 */
#include "core/SecretStore.h"

#include <libsecret/secret.h>

#include <memory>

#include "BundleInfo.h"
#include "core/ExceptionBoundary.h"
#include "core/Logger.h"

namespace tamberlyne::core {
namespace {

// Set by setStandardForTesting; while it is non-null, standard() returns it instead of the
// libsecret store.
SecretStore* gOverride = nullptr;

const SecretSchema* accountKeySchema() {
  // Static so the c_str pointer the schema keeps stays valid for the life of the process; the
  // schema is built once, on the first call.
  static const std::string name = std::string(bundle::kIdentifier) + ".AccountKey";
  static const SecretSchema schema = {
      name.c_str(), SECRET_SCHEMA_NONE, {{"kind", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}}};
  return &schema;
}

constexpr const char* kKindAttribute = "kind";
constexpr const char* kKindValue = "account-key";

// Owners that free a GError and a looked-up password with the functions that match how each was
// allocated.
struct ErrorDeleter {
  void operator()(GError* error) const { g_error_free(error); }
};
struct PasswordDeleter {
  void operator()(gchar* password) const { secret_password_free(password); }
};

// A null error means success; a failure with a null message still yields a reason, so it is never
// mistaken for success.
std::optional<std::string> failureOf(const GError* error) {
  if (!error) return std::nullopt;
  return std::string(error->message ? error->message : "unknown error");
}

// Carries the store and the answer across the C callback, which takes ownership and deletes it
// when it runs.
struct PendingLookup {
  const LibsecretSecretStore* store;
  SecretStore::AccountKeyReadingAnswer done;
};

}  // namespace

SecretStore& SecretStore::standard() {
  if (gOverride) return *gOverride;
  static LibsecretSecretStore store;
  return store;
}

void SecretStore::setStandardForTesting(SecretStore* store) { gOverride = store; }

void LibsecretSecretStore::reportUnavailable(const char* what, const std::string& reason) const {
  // exchange returns the old value, so only the first failure after a success logs; later failures
  // stay silent until a success resets the flag.
  if (unavailableReported_.exchange(true)) return;
  TB_LOG_ERROR(std::string("SecretStore: cannot ") + what +
               " the account key - the Secret Service is not available (" + reason +
               "); premium proxies stay off until it runs");
}

void SecretStore::lookUpAccountKey(AccountKeyAnswer done) const {
  readAccountKey([done = std::move(done)](AccountKeyReading reading) {
    if (done) done(std::move(reading.key));
  });
}

SecretStore::AccountKeyReading LibsecretSecretStore::readingOf(const char* password,
                                                             const std::optional<std::string>& failure) const {
  if (failure) {
    reportUnavailable("read", *failure);
    return {};
  }
  // Reaching the store, even with nothing stored, ends the stretch of unavailability, so the next
  // failure logs again.
  unavailableReported_ = false;
  // A null password means no item carries the "kind" attribute: the store answered, but there is
  // no key.
  if (!password) return {.reachable = true};
  return {.reachable = true, .key = std::string(password)};
}

void LibsecretSecretStore::readAccountKey(AccountKeyReadingAnswer done) const {
  auto* pending = new PendingLookup{this, std::move(done)};
  secret_password_lookup(
      accountKeySchema(), nullptr,
      guardedCallback([](GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<PendingLookup> pending(static_cast<PendingLookup*>(data));
        GError* raw = nullptr;
        // Both results go into owners before readingOf runs, so they are freed on every path out
        // of the callback.
        std::unique_ptr<gchar, PasswordDeleter> password(secret_password_lookup_finish(result, &raw));
        std::unique_ptr<GError, ErrorDeleter> error(raw);
        auto reading = pending->store->readingOf(password.get(), failureOf(error.get()));
        if (pending->done) pending->done(std::move(reading));
      }),
      pending, kKindAttribute, kKindValue, nullptr);
}

bool LibsecretSecretStore::setAccountKey(const std::string& key) {
  GError* raw = nullptr;
  // An empty key clears the stored item instead of storing an empty password.
  if (key.empty()) {
    secret_password_clear_sync(accountKeySchema(), nullptr, &raw, kKindAttribute, kKindValue, nullptr);
  } else {
    secret_password_store_sync(accountKeySchema(), SECRET_COLLECTION_DEFAULT, "Tamberlyne account key", key.c_str(),
                               nullptr, &raw, kKindAttribute, kKindValue, nullptr);
  }
  std::unique_ptr<GError, ErrorDeleter> error(raw);
  if (const auto failure = failureOf(error.get())) {
    reportUnavailable("store", *failure);
    return false;
  }
  unavailableReported_ = false;
  return true;
}

}  // namespace tamberlyne::core
