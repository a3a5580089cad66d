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
  // What one look-up found: whether the store could be reached, and the key as stored (none when nothing is stored
  // or the store was not reached).
  struct AccountKeyReading {
    bool reachable = false;
    std::optional<std::string> key;
  };
  using AccountKeyReadingAnswer = std::function<void(AccountKeyReading)>;
  // Looks the key up without waiting: `done` runs later on the main loop, never inside this call. A locked or slow
  // store delays only the answer.
  virtual void readAccountKey(AccountKeyReadingAnswer done) const = 0;
  using AccountKeyAnswer = std::function<void(std::optional<std::string>)>;
  // The same look-up, for readers that need only the key.
  void lookUpAccountKey(AccountKeyAnswer done) const;
  // Stores the key; an empty key removes it. False when the store cannot be reached.
  virtual bool setAccountKey(const std::string& key) = 0;

  // The process's store over the Secret Service, made on first use; tests may install their own.
  static SecretStore& standard();
  static void setStandardForTesting(SecretStore* store);
};

// The account key in the desktop's Secret Service (libsecret), in the default collection. Reading never waits; storing
// is a blocking D-Bus round trip. Without a running Secret Service the key reads as none and one error line says why.
// A look-up answers on the main context of the thread that asked (the main loop).
class LibsecretSecretStore final : public SecretStore {
 public:
  void readAccountKey(AccountKeyReadingAnswer done) const override;
  bool setAccountKey(const std::string& key) override;

 private:
  void reportUnavailable(const char* what, const std::string& reason) const;
  // What a look-up gives: the password found (null: none), or the reason the store could not be reached.
  AccountKeyReading readingOf(const char* password, const std::optional<std::string>& failure) const;
  // One line per stretch of unavailability, not one per read.
  mutable std::atomic<bool> unavailableReported_{false};
};

}  // namespace tamberlyne::core
