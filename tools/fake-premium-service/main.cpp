// The fake premium service as a program, for the demo:
//   fake-premium-service --account-key KEY --payload-key 16BYTES --payload-iv 16BYTES [--port N]
//                        [--rows rows.json] [--wrapping plain|bare|lines|crlf|...] [--status CODE] [--garbage]
// Point "premiumServiceBaseURL" of the services file at the printed address. Listens on 127.0.0.1 only.
#include <csignal>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

#include <unistd.h>

#include "FakePremiumService.h"

namespace {

// Written only by the SIGINT and SIGTERM handlers and read by the wait loop in main; volatile
// sig_atomic_t lets a handler's write be seen there.
volatile std::sig_atomic_t gStop = 0;

// Lists every known wrapping name, then returns 2, which main passes on as the exit status for any
// bad argument.
int usage() {
  std::cerr << "usage: fake-premium-service --account-key KEY --payload-key KEY16 --payload-iv IV16 [--port N]\n"
               "       [--rows FILE] [--wrapping NAME] [--status CODE] [--garbage]\nwrappings:";
  for (auto w : tamberlyne::tools::allPayloadWrappings()) std::cerr << ' ' << tamberlyne::tools::toString(w);
  std::cerr << '\n';
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using tamberlyne::tools::FakePremiumService;
  FakePremiumService::Options options;
  // Default single row, used unless --rows replaces it wholesale with a file's contents.
  options.rowsJSON =
      R"([{"IP_ID":1,"IP":"127.0.0.1","port":8888,"username":"demo","password":"demo-pass","CreatedOn":"2024-01-01T00:00:00"}])";
  int port = 0;
  std::optional<tamberlyne::tools::FakeReply> scripted;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Both --garbage and --status fill the same scripted slot, so whichever appears later on the
    // command line wins.
    if (arg == "--garbage") {
      scripted = FakePremiumService::garbageReply();
      continue;
    }
    // Every other flag takes a value, so a flag left last with no value is a usage error.
    if (i + 1 >= argc) return usage();
    const std::string value = argv[++i];
    if (arg == "--account-key") {
      options.accountKey = value;
    } else if (arg == "--payload-key") {
      options.payloadKey = value;
    } else if (arg == "--payload-iv") {
      options.payloadIV = value;
    } else if (arg == "--port") {
      port = std::stoi(value);
    } else if (arg == "--rows") {
      std::ifstream file(value);
      if (!file) return usage();
      std::stringstream text;
      text << file.rdbuf();
      options.rowsJSON = text.str();
    } else if (arg == "--wrapping") {
      const auto wrapping = tamberlyne::tools::payloadWrappingFromString(value);
      if (!wrapping) return usage();
      options.wrapping = *wrapping;
    } else if (arg == "--status") {
      scripted = tamberlyne::tools::FakeReply{std::stoi(value), "scripted status"};
    } else {
      return usage();
    }
  }
  // An account key is always required; the key and IV must be exactly 16 characters each unless
  // the wrapping is plainRows, so a 15-character IV fails only for encrypted wrappings.
  if (options.accountKey.empty() ||
      (options.wrapping != tamberlyne::tools::PayloadWrapping::plainRows &&
       (options.payloadKey.size() != 16 || options.payloadIV.size() != 16))) {
    return usage();
  }

  FakePremiumService service(options);
  // Passed even when neither flag was given, as an empty optional.
  service.setScriptedReply(scripted);
  try {
    // A start failure exits with status 1, distinct from the usage status 2.
    service.start(port);
  } catch (const std::exception& error) {
    std::cerr << error.what() << '\n';
    return 1;
  }
  std::cout << "fake premium service listening on " << service.baseURL() << std::endl;
  // Handlers are installed only after start; pause returns after each caught signal, and the loop
  // then sees gStop set and falls through to stop.
  std::signal(SIGINT, [](int) { gStop = 1; });
  std::signal(SIGTERM, [](int) { gStop = 1; });
  while (!gStop) pause();
  service.stop();
  return 0;
}
