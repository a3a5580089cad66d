/*
 * Names each fetch status for log and breadcrumb texts; a value outside the enumerators gives an
 * empty string.
 */
#include "core/RemoteConfigClient.h"

namespace tamberlyne::core {

std::string toString(RemoteFetchStatus status) {
  switch (status) {
    case RemoteFetchStatus::fetchedFromRemote: return "fetchedFromRemote";
    case RemoteFetchStatus::usingPreFetchedData: return "usingPreFetchedData";
  }
  return "";
}

}  // namespace tamberlyne::core
