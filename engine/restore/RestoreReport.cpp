/*
 * Turns the counts of a restore into one Spanish line for the person.
 */
#include "engine/restore/RestoreReport.h"

#include "common/FormatText.h"

namespace engine {

std::string CountsText(const RestoreCounts& counts) {
    if (!counts.catalogueRead && counts.restored == 0 && counts.unchanged == 0 && counts.failed == 0)
        return "ningún archivo restaurado: la restauración terminó antes de leer el catálogo de archivos";
    // With failed 2 and notReached 3 the last number is 5; the casts give %lld the type it needs.
    return common::FormatText("%lld archivos restaurados, %lld dejados como estaban, %lld sin restaurar",
                              static_cast<long long>(counts.restored), static_cast<long long>(counts.unchanged),
                              static_cast<long long>(counts.failed + counts.notReached));
}

}  // namespace engine
