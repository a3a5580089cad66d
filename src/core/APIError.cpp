/*
 * Maps each APIError case to user-facing text and to its case name. The returns after each switch
 * cover values outside the enum. A ServiceFailure is described by its API error's text, or by the
 * transport error's own message passed through.
 */
#include "core/APIError.h"

namespace tamberlyne::core {

std::string description(APIError error) {
  switch (error) {
    case APIError::invalidURL:
      return "Invalid request URL.";
    case APIError::unauthorized:
      return "Authentication failed.";
    case APIError::serverError:
      return "Server error. Try again later.";
    case APIError::invalidResponse:
      return "Unexpected server response.";
  }
  return "Unexpected server response.";
}

std::string toString(APIError error) {
  switch (error) {
    case APIError::invalidURL:
      return "invalidURL";
    case APIError::unauthorized:
      return "unauthorized";
    case APIError::serverError:
      return "serverError";
    case APIError::invalidResponse:
      return "invalidResponse";
  }
  return "invalidResponse";
}

std::string description(const ServiceFailure& failure) {
  if (const auto* api = std::get_if<APIError>(&failure)) return description(*api);
  // Reached only for the HttpError alternative, so std::get cannot throw here.
  return std::get<HttpError>(failure).message;
}

}  // namespace tamberlyne::core
