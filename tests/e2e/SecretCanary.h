#pragma once
// Recognisable secrets for the end-to-end suite, and the search for them in everything the program wrote: log
// lines, analytics events, crash records, its standard error, and its XDG folders. The proxies of the suite use
// these passwords, so a password that leaks anywhere shows up by name.
#include <string>
#include <vector>

#include "TestSupport.h"

namespace tamberlyne::e2e {

inline constexpr const char* kCanaryProxyPasswordA = "pw-CANARY-a7f3c1";
inline constexpr const char* kCanaryProxyPasswordB = "pw-CANARY-b91e04";
inline constexpr const char* kCanaryProxyPasswordC = "pw-CANARY-c5d288";

// Where a canary was found, one "place: canary" text each; empty when nothing holds one.
std::vector<std::string> canaryHits(const testing::CapturingLogSink& logs,
                                    const testing::RecordingAnalyticsClient& analytics,
                                    const testing::RecordingCrashReporter& crashes);

}  // namespace tamberlyne::e2e
