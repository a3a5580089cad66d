/*
 * Decodes proxy pool templates and the built-in VPN document from JSON text. Checks defaults, the
 * order of validation messages, placeholder expansion, and that error text never repeats values.
 * validPool passes as is, and each case patches it with update or erase. errorOf turns the result
 * into the error text or "decoded", so a single table can mix passes and failures.
 */
#include <gtest/gtest.h>

#include "proxy/BuiltInVPNConfig.h"
#include "proxy/ProxyPoolTemplate.h"

namespace tamberlyne::proxy {
namespace {

using Json = nlohmann::json;

Json validPool() {
  return Json{{"hostTemplate", "h{hostIndex}-{region}.example"}, {"hostCount", 4}, {"port", 8080},
              {"usernameTemplate", "user-{sessionId}-{region}"}, {"password", "s3cret-pw"},
              {"sessionIdMin", 100}, {"sessionIdMax", 199}};
}

// Goes through dump and decodeJsonDocument, so each case is parsed from text like a real document.
std::variant<ProxyPoolTemplate, core::DecodeError> decodePool(const Json& pool) {
  return core::decodeJsonDocument<ProxyPoolTemplate>(pool.dump(), [](const Json& json) {
    return ProxyPoolTemplate::decode(core::JsonObjectReader(json, ""));
  });
}

std::string errorOf(const Json& pool) {
  const auto result = decodePool(pool);
  const auto* error = std::get_if<core::DecodeError>(&result);
  return error ? error->description : "decoded";
}

TEST(ProxyPoolTemplateTest, OptionalKeysTakeTheirDefaults) {
  auto pool = validPool();
  pool.erase("hostCount");
  const auto decoded = std::get<ProxyPoolTemplate>(decodePool(pool));
  EXPECT_EQ(decoded.hostCount, 1);
  EXPECT_TRUE(decoded.regionSlugs.empty());
  EXPECT_EQ(decoded.sessionIDRange, (SessionIDRange{100, 199}));
  // With hostCount defaulted to 1, any session id maps to host index 1, and UK's default slug is
  // "gb".
  EXPECT_EQ(decoded.makeProxy(7, RegionType::uk).host, "h1-gb.example");
}

TEST(ProxyPoolTemplateTest, ValidationFailuresInOrder) {
  struct Case {
    Json changes;
    const char* error;
  };
  // An empty host template is reported before a bad hostCount. Whitespace makes a template empty
  // but not a password. The port bounds 1 and 65535 are inclusive, and 8080.0 counts as an
  // integer. A one-value session range is valid. A negative minimum or an int64-max maximum is
  // refused. "{sessionId}" must match in case. A template without placeholders is allowed.
  const Case cases[] = {
      {{{"hostTemplate", " \n\t "}}, "ProxyPoolTemplate: hostTemplate must not be empty."},
      {{{"hostTemplate", "   "}, {"hostCount", 0}}, "ProxyPoolTemplate: hostTemplate must not be empty."},
      {{{"password", ""}}, "ProxyPoolTemplate: password must not be empty."},
      {{{"password", " "}}, "decoded"},
      {{{"hostCount", 0}}, "ProxyPoolTemplate: hostCount must be at least 1 (got 0)."},
      {{{"hostCount", -3}}, "ProxyPoolTemplate: hostCount must be at least 1 (got -3)."},
      {{{"port", 0}}, "ProxyPoolTemplate: port must be in 1...65535 (got 0)."},
      {{{"port", 65536}}, "ProxyPoolTemplate: port must be in 1...65535 (got 65536)."},
      {{{"port", -1}}, "ProxyPoolTemplate: port must be in 1...65535 (got -1)."},
      {{{"port", 65535}}, "decoded"},
      {{{"port", 1}}, "decoded"},
      {{{"port", 8080.0}}, "decoded"},
      {{{"sessionIdMin", 5}, {"sessionIdMax", 5}}, "decoded"},
      {{{"sessionIdMin", 6}, {"sessionIdMax", 5}}, "ProxyPoolTemplate: session id range 6...5 is invalid."},
      {{{"sessionIdMin", -1}}, "ProxyPoolTemplate: session id range -1...199 is invalid."},
      {{{"sessionIdMax", 9223372036854775807LL}},
       "ProxyPoolTemplate: session id range 100...9223372036854775807 is invalid."},
      {{{"usernameTemplate", "user-{sessionid}"}}, "ProxyPoolTemplate: usernameTemplate must contain {sessionId}."},
      {{{"hostTemplate", "fixed.example"}}, "decoded"},
  };
  for (const auto& c : cases) {
    auto pool = validPool();
    pool.update(c.changes);
    EXPECT_EQ(errorOf(pool), c.error) << c.changes.dump();
  }
}

// Missing keys and wrong types are reported before any validation. A non-integer 80.5, 1e20 or
// uint64 max does not fit in Int64. Messages name the key but never the value, which the "s3cret"
// check confirms.
TEST(ProxyPoolTemplateTest, KeyErrorsComeFirstAndNeverEchoValues) {
  struct Case {
    Json changes;
    std::vector<std::string> erase;
    const char* error;
  };
  const Case cases[] = {
      {Json::object(), {"hostTemplate"}, "No value associated with key \"hostTemplate\"."},
      {{{"port", "8080"}}, {}, "Expected Int64 for key \"port\" but found a string instead."},
      {{{"port", 1e20}}, {}, "Number for key \"port\" does not fit in Int64."},
      {{{"port", 80.5}}, {}, "Number for key \"port\" does not fit in Int64."},
      {{{"password", nullptr}}, {}, "Expected String for key \"password\" but found null instead."},
      {{{"hostCount", "many"}, {"hostTemplate", " "}}, {}, "Expected Int64 for key \"hostCount\" but found a string instead."},
      {{{"regionSlugs", {{"UK", 5}}}}, {}, "Expected String for key \"regionSlugs entry\" but found a number instead."},
      {{{"sessionIdMax", 18446744073709551615ULL}}, {}, "Number for key \"sessionIdMax\" does not fit in Int64."},
  };
  for (const auto& c : cases) {
    auto pool = validPool();
    pool.update(c.changes);
    for (const auto& key : c.erase) pool.erase(key);
    const auto error = errorOf(pool);
    EXPECT_EQ(error, c.error) << c.changes.dump();
    EXPECT_EQ(error.find("s3cret"), std::string::npos);
  }
}

TEST(ProxyPoolTemplateTest, RegionSlugsAndPlaceholders) {
  auto pool = validPool();
  // Only an exact upper-case code overrides a slug. The lower-case "us" key is ignored, and an
  // empty slug is accepted.
  pool["regionSlugs"] = {{"UK", "britain"}, {"us", "lower"}, {"NZ", ""}};
  pool["hostTemplate"] = "{region}.{region}.{hostIndex}";
  const auto decoded = std::get<ProxyPoolTemplate>(decodePool(pool));
  EXPECT_EQ(decoded.regionSlug(RegionType::uk), "britain");
  EXPECT_EQ(decoded.regionSlug(RegionType::us), "us");  // a lower-case key overrides nothing
  EXPECT_EQ(decoded.regionSlug(RegionType::uae), "ae");
  EXPECT_EQ(decoded.regionSlug(RegionType::nz), "");

  const auto proxy = decoded.makeProxy(10, RegionType::uk);
  // The host index is session id mod hostCount plus one, and the id also fills "{sessionId}": 0
  // mod 4 gives 1.
  EXPECT_EQ(proxy.host, "britain.britain.3");  // 10 mod 4 = 2, plus 1
  EXPECT_EQ(proxy.username, "user-10-britain");
  EXPECT_EQ(proxy.port, 8080);
  EXPECT_EQ(proxy.password, "s3cret-pw");
  EXPECT_EQ(decoded.makeProxy(0, RegionType::uk).host, "britain.britain.1");
  // Each makeProxy call creates a new id, even for the same session and region.
  EXPECT_NE(decoded.makeProxy(10, RegionType::uk).id, proxy.id);
}

TEST(BuiltInVPNConfigTest, DocumentDecoding) {
  auto decode = [](const Json& document) {
    return core::decodeJsonDocument<BuiltInVPNConfig>(document.dump(), BuiltInVPNConfig::decode);
  };
  // Unknown top-level keys are ignored, pool names are not checked against VPN types, and
  // schemaVersion 0 is kept.
  const auto two = std::get<BuiltInVPNConfig>(decode({{"schemaVersion", 0}, {"pools", {{"vpn1", validPool()}, {"b", validPool()}}}, {"extra", 1}}));
  EXPECT_EQ(two.schemaVersion, 0);
  EXPECT_EQ(two.pools.size(), 2u);

  auto bad = validPool();
  bad["port"] = 0;
  // One invalid pool refuses the whole document, with the template's error domain and message.
  const auto refused = decode({{"pools", {{"vpn1", validPool()}, {"b", bad}}}});
  ASSERT_TRUE(std::holds_alternative<core::DecodeError>(refused));
  EXPECT_EQ(std::get<core::DecodeError>(refused).domain, kProxyPoolTemplateErrorDomain);
  EXPECT_EQ(std::get<core::DecodeError>(refused).description, "ProxyPoolTemplate: port must be in 1...65535 (got 0).");

  // Missing or null schemaVersion and pools give the empty configuration.
  EXPECT_EQ(std::get<BuiltInVPNConfig>(decode(Json::object())), BuiltInVPNConfig::empty());
  EXPECT_EQ(std::get<BuiltInVPNConfig>(decode({{"schemaVersion", nullptr}, {"pools", nullptr}})),
            BuiltInVPNConfig::empty());
  EXPECT_TRUE(std::holds_alternative<core::DecodeError>(decode(Json::array())));
  EXPECT_TRUE(std::holds_alternative<core::DecodeError>(decode({{"pools", {{"vpn1", "text"}}}})));
  // A syntax error in truncated text does not quote the text in its description.
  const auto syntax = core::decodeJsonDocument<BuiltInVPNConfig>("{\"pools\": {\"password\": \"leak", BuiltInVPNConfig::decode);
  ASSERT_TRUE(std::holds_alternative<core::DecodeError>(syntax));
  EXPECT_EQ(std::get<core::DecodeError>(syntax).description.find("leak"), std::string::npos);
}

TEST(BuiltInVPNConfigTest, DefaultTextIsExact) {
  const auto text = BuiltInVPNConfig::defaultJSON();
  EXPECT_EQ(text, "{\n  \"schemaVersion\": 1,\n  \"pools\": {}\n}");
  // The length pins the exact indentation and the absence of a trailing newline.
  EXPECT_EQ(text.size(), 39u);
}

}  // namespace
}  // namespace tamberlyne::proxy
