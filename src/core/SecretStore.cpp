#include "core/SecretStore.h"

#include <libsecret/secret.h>

#include <memory>

#include "BundleInfo.h"
#include "core/Logger.h"

namespace tamberlyne::core {
namespace {

SecretStore* gOverride = nullptr;

const SecretSchema* accountKeySchema() {
  static const std::string name = std::string(bundle::kIdentifier) + ".AccountKey";
  static const SecretSchema schema = {
      name.c_str(), SECRET_SCHEMA_NONE, {{"kind", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}}};
  return &schema;
}

constexpr const char* kKindAttribute = "kind";
constexpr const char* kKindValue = "account-key";

struct ErrorDeleter {
  void operator()(GError* error) const { g_error_free(error); }
};
struct PasswordDeleter {
  void operator()(gchar* password) const { secret_password_free(password); }
};

}  // namespace

SecretStore& SecretStore::standard() {
  if (gOverride) return *gOverride;
  static LibsecretSecretStore store;
  return store;
}

void SecretStore::setStandardForTesting(SecretStore* store) { gOverride = store; }

void LibsecretSecretStore::reportUnavailable(const char* what, const std::string& reason) const {
  if (unavailableReported_.exchange(true)) return;
  TB_LOG_ERROR(std::string("SecretStore: cannot ") + what +
               " the account key - the Secret Service is not available (" + reason +
               "); premium proxies stay off until it runs");
}

bool LibsecretSecretStore::isAvailable() const {
  GError* raw = nullptr;
  std::unique_ptr<gchar, PasswordDeleter> password(
      secret_password_lookup_sync(accountKeySchema(), nullptr, &raw, kKindAttribute, kKindValue, nullptr));
  std::unique_ptr<GError, ErrorDeleter> error(raw);
  return !error;
}

std::optional<std::string> LibsecretSecretStore::accountKey() const {
  GError* raw = nullptr;
  std::unique_ptr<gchar, PasswordDeleter> password(
      secret_password_lookup_sync(accountKeySchema(), nullptr, &raw, kKindAttribute, kKindValue, nullptr));
  std::unique_ptr<GError, ErrorDeleter> error(raw);
  if (error) {
    reportUnavailable("read", error->message ? error->message : "unknown error");
    return std::nullopt;
  }
  unavailableReported_ = false;
  if (!password) return std::nullopt;
  return std::string(password.get());
}

bool LibsecretSecretStore::setAccountKey(const std::string& key) {
  GError* raw = nullptr;
  if (key.empty()) {
    secret_password_clear_sync(accountKeySchema(), nullptr, &raw, kKindAttribute, kKindValue, nullptr);
  } else {
    secret_password_store_sync(accountKeySchema(), SECRET_COLLECTION_DEFAULT, "Tamberlyne account key", key.c_str(),
                               nullptr, &raw, kKindAttribute, kKindValue, nullptr);
  }
  std::unique_ptr<GError, ErrorDeleter> error(raw);
  if (error) {
    reportUnavailable("store", error->message ? error->message : "unknown error");
    return false;
  }
  unavailableReported_ = false;
  return true;
}

}  // namespace tamberlyne::core
