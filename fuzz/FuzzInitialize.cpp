// Run once before the first input, by libFuzzer and by the replay driver alike.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tamberlyne::core::setLogSink(
      [](std::string_view line) { tamberlyne::fuzz::lastLogLines().append(line).push_back('\n'); });
  return 0;
}
