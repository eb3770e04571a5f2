/*
 * Builds display texts from plain values and keeps no state. Both status functions test the
 * running bit first, so an idle run gives one of two fixed texts whatever its other bits say;
 * after that the first stage bit that matches decides the form and later ones are not looked at.
 * The paused bit only picks between two format strings that take the same arguments. The time text
 * tries the user's locale first and falls back to fixed patterns.
 */
#include "shell/MonitorStatusText.h"

#include <cinttypes>

#include "common/FormatText.h"
#include "common/SizeDateText.h"
#include "projects/tasks/CBkRunControl.h"

namespace shell {
namespace {

// Used for the "Terminando" form only. Unlike the other bits tested here it is not taken from
// CBkRunControl, so nothing ties it to the state word if the bits there change.
constexpr uint32_t kFinishing = 0x800;

}  // namespace

std::string ShortStatusText(uint32_t state, int percent) {
    if (!(state & CBkRunControl::kRunning))
        return (state & CBkRunControl::kFailed) ? "No activo , FALLÓ" : "No activo";
    const bool paused = (state & CBkRunControl::kPaused) != 0;
    if (state & CBkRunControl::kRestoring)
        return common::FormatText(paused ? "Pause, Restoring %d%s complete" : "Restoring %d%s complete", percent, "%");
    // The percent sign goes in as an argument here; other forms write it as %% in the format.
    // Either way 45 reads "Backup 45% completo".
    return common::FormatText(paused ? "Pause, Backup %d%s completo" : "Backup %d%s completo", percent, "%");
}

std::string ProgressStatusText(uint32_t state, int percent, int64_t files, int64_t bytes) {
    if (!(state & CBkRunControl::kRunning))
        return (state & CBkRunControl::kFailed) ? "No Activo , FALLÓ" : "No activo";
    const bool paused = (state & CBkRunControl::kPaused) != 0;
    // A negative count is shown as 0, since the cast to unsigned would turn -1 into an enormous
    // size.
    const std::string size = common::FormatSize(static_cast<uint64_t>(bytes < 0 ? 0 : bytes), "%M (%B %b)");
    // The formats use %lld, which needs exactly long long; int64_t is plain long on some
    // platforms.
    const auto count = static_cast<long long>(files);
    if (state & CBkRunControl::kRestoring)
        return common::FormatText(paused ? "Pause, Restoring %d%s complete" : "Restoring %d%s complete", percent, "%");
    if (state & CBkRunControl::kInitialising)
        return common::FormatText(paused ? "Pause, Initializing %d%% complete" : "Initializing %d%% complete", percent);
    if (state & CBkRunControl::kLoadingFileList)
        return common::FormatText(paused ? "Pause, Loading files list %d%% complete" : "Loading files list %d%% complete", percent);
    // This form and the checking one show counts and leave the percentage out.
    if (state & CBkRunControl::kSelectingFiles)
        return common::FormatText(paused ? "Pause, Selecting %lld files, size %s" : "Selecting %lld files, size %s", count,
                      size.c_str());
    if (state & CBkRunControl::kCheckingFiles)
        return common::FormatText(paused ? "Pause, Checking %lld files, size %s" : "Checking %lld files, size %s", count,
                      size.c_str());
    // Tested after the other stages, so a stage bit still set beside this one keeps its own text.
    if (state & kFinishing)
        return common::FormatText(paused ? "Pausa, Terminando %d%% completo" : "Terminando %d%% completo", percent);
    return common::FormatText(paused ? "Pause, Backup %d%% completo, %lld files, size %s" : "Backup %d%% completo, %lld files, size %s",
                  percent, count, size.c_str());
}

std::string MonitorTimeText(platform::Time time) {
    if (time == platform::Time::Empty() || !time.IsValid())
        return {};
    std::string date;
    // A result of 0 counts as failure; the pattern then gives 5 March 2024 as "05/03/24".
    if (common::FormatDate(common::kUserDefaultLocale, common::kDateShortDate, &time, nullptr, date) == 0)
        date = time.Format("%d/%m/%y");
    std::string clock;
    if (common::FormatTime(common::kUserDefaultLocale, common::kTimeNoSeconds, &time, nullptr, clock) == 0)
        clock = time.Format("%H:%M");
    return date + " " + clock;
}

}  // namespace shell
