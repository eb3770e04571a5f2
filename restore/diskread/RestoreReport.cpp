/*
 * Turns a restore's counts into one line for the user; the casts make each argument match its %lld
 * on every platform.
 */
#include "restore/diskread/RestoreReport.h"

#include "common/FormatText.h"

namespace restore {

std::string CountsText(const RestoreCounts& counts) {
    return common::FormatText("%lld files restored, %lld left as they were, %lld not restored",
                              static_cast<long long>(counts.restored), static_cast<long long>(counts.unchanged),
                              static_cast<long long>(counts.failed));
}

}  // namespace restore
