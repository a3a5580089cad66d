#pragma once
#include <cstdint>
#include <string>
#include <variant>

#include "core/HttpTransport.h"

namespace tamberlyne::core {

// How a request to the maker's service failed once it reached the server, or could not be built.
enum class APIError { invalidURL, unauthorized, serverError, invalidResponse };

// The user-facing text of each case.
std::string description(APIError error);
std::string toString(APIError error);  // the case name, for reports

// Either an API error or the transport's own failure, passed through unchanged.
using ServiceFailure = std::variant<APIError, HttpError>;
std::string description(const ServiceFailure& failure);

}  // namespace tamberlyne::core
