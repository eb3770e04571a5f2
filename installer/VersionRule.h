#pragma once
// The system check of the installer: whether the system is of the NT family at version 5.1 or
// later. Versions compare as (major, minor) pairs, so 6.0 and 10.0 are later than 5.1.

#include "common/SystemFolders.h"

namespace installer {

bool IsXpOrLater(const common::OsVersionInfo& version);

}  // namespace installer
