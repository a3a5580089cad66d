/*
 * Pairs the main bundle's version text with the build number the core reports.
 */
#include "updates/RunningVersion.h"

#include "core/Bundle.h"

namespace tamberlyne::updates {

RunningVersion RunningVersion::current() { return {core::Bundle::main().appVersion(), core::currentBuildNumber()}; }

}  // namespace tamberlyne::updates
