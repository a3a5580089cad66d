#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "proxy/VPNConfiguration.h"

namespace tamberlyne::proxy {

// Makes the user name for the proxy at a 0-based position of a generated list.
class UsernameGenerator {
 public:
  virtual ~UsernameGenerator() = default;
  virtual std::string makeUsername(std::int64_t index) const = 0;
};

class StaticUsernameGenerator final : public UsernameGenerator {
 public:
  explicit StaticUsernameGenerator(std::string username) : username_(std::move(username)) {}
  std::string makeUsername(std::int64_t) const override { return username_; }

 private:
  std::string username_;
};

// `base` followed by index + startIndex in decimal (exact even where the sum leaves 64 bits).
class SequentialUsernameGenerator final : public UsernameGenerator {
 public:
  SequentialUsernameGenerator(std::string base, std::int64_t startIndex)
      : base_(std::move(base)), startIndex_(startIndex) {}
  std::string makeUsername(std::int64_t index) const override;

 private:
  std::string base_;
  std::int64_t startIndex_;
};

class CustomUsernameGenerator final : public UsernameGenerator {
 public:
  explicit CustomUsernameGenerator(std::function<std::string(std::int64_t)> generator)
      : generator_(std::move(generator)) {}
  // An empty function gives an empty user name.
  std::string makeUsername(std::int64_t index) const override { return generator_ ? generator_(index) : ""; }

 private:
  std::function<std::string(std::int64_t)> generator_;
};

std::unique_ptr<UsernameGenerator> makeUsernameGenerator(const UsernameGenerationStrategy& strategy);

}  // namespace tamberlyne::proxy
