#pragma once
#include <atomic>
#include <functional>
#include <optional>
#include <string>

namespace tamberlyne::core {

// Where the user's account key lives. It is never kept in the preferences file, and nothing reading it may log it.
class SecretStore {
 public:
  virtual ~SecretStore() = default;
  // Whether the store can be reached at all (a key need not be stored).
  virtual bool isAvailable() const = 0;
  // The stored key, as stored; none when nothing is stored or the store cannot be reached.
  virtual std::optional<std::string> accountKey() const = 0;
  using AccountKeyAnswer = std::function<void(std::optional<std::string>)>;
  // The same answer as `accountKey`, without waiting for it: `done` runs later on the main loop, never inside this
  // call. A locked or slow store delays only the answer.
  virtual void lookUpAccountKey(AccountKeyAnswer done) const = 0;
  // Stores the key; an empty key removes it. False when the store cannot be reached.
  virtual bool setAccountKey(const std::string& key) = 0;

  // The process's store over the Secret Service, made on first use; tests may install their own.
  static SecretStore& standard();
  static void setStandardForTesting(SecretStore* store);
};

// The account key in the desktop's Secret Service (libsecret), in the default collection. All calls but
// `lookUpAccountKey` are blocking D-Bus round trips; without a running Secret Service the key reads as none and one
// error line says why. The asynchronous look-up answers on the main context of the thread that asked (the main loop).
class LibsecretSecretStore final : public SecretStore {
 public:
  bool isAvailable() const override;
  std::optional<std::string> accountKey() const override;
  void lookUpAccountKey(AccountKeyAnswer done) const override;
  bool setAccountKey(const std::string& key) override;

 private:
  void reportUnavailable(const char* what, const std::string& reason) const;
  // What a look-up gives: the password found (null: none), or the reason the store could not be reached.
  std::optional<std::string> lookedUpKey(const char* password, const std::optional<std::string>& failure) const;
  // One line per stretch of unavailability, not one per read.
  mutable std::atomic<bool> unavailableReported_{false};
};

}  // namespace tamberlyne::core
