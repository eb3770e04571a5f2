/*
 * Checks the platform first, then the version pair: 5.0 fails, 5.1 and 5.2 pass.
 */
#include "installer/VersionRule.h"

#include <utility>

namespace installer {

bool IsXpOrLater(const common::OsVersionInfo& version) {
    return version.platformId == common::kPlatformWin32Nt &&
           std::pair(version.majorVersion, version.minorVersion) >= std::pair(5u, 1u);
}

}  // namespace installer
