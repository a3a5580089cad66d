#include "updates/UpdateDecision.h"

namespace tamberlyne::updates {

// Gives each update decision its enumerator's name as text.
std::string_view toString(UpdateDecision decision) {
  switch (decision) {
    case UpdateDecision::none: return "none";
    case UpdateDecision::belowMinimum: return "belowMinimum";
    case UpdateDecision::forceLatest: return "forceLatest";
    case UpdateDecision::optionalUpdate: return "optionalUpdate";
  }
  // Reached only for a value outside the four enumerators; it yields an empty view.
  return {};
}

}  // namespace tamberlyne::updates
