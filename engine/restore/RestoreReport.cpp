#include "engine/restore/RestoreReport.h"

#include "common/FormatText.h"

namespace engine {

std::string CountsText(const RestoreCounts& counts) {
    return common::FormatText("%lld archivos restaurados, %lld dejados como estaban, %lld sin restaurar",
                              static_cast<long long>(counts.restored), static_cast<long long>(counts.unchanged),
                              static_cast<long long>(counts.failed));
}

}  // namespace engine
