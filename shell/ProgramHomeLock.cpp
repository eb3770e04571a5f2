/*
 * Names the lock file of a program home, takes the lock at start and words the refusal when
 * another program has it. The lock object belongs to the caller and must be one for HomeLockPath
 * of the same home, as TakeProgramHome does not compare them. ProgramHomeHeldByOther only asks who
 * the holder is and takes nothing.
 */
#include "shell/ProgramHomeLock.h"

#include <cstdio>

#include "platform/core/FileSystem.h"

namespace shell {

std::string HomeLockPath(const std::string& home) {
    std::string path = home;
    if (path.empty() || path.back() != '/')
        path += '/';
    return path + "QuentoBackup.lock";
}

std::string HomeHeldText(const std::string& home, const platform::LockHolder& holder) {
    std::string text = "QuentoBackup: otro QuentoBackup ya usa la carpeta del programa " + home;
    // Left out only when host and process are both unknown; process 412 without a host reads
    // "(equipo desconocido, proceso 412)".
    if (!holder.host.empty() || holder.pid != 0)
        text += " (equipo " + (holder.host.empty() ? std::string("desconocido") : holder.host) + ", proceso " +
                std::to_string(holder.pid) + ")";
    return text + ": solo un programa puede usarla a la vez; ciérrelo antes de iniciar este";
}

bool TakeProgramHome(const std::string& home, platform::HolderLock& lock) {
    (void)platform::MakePrivateFolder(home);  // the start-up tells a failure; the lock's open tells too
    switch (lock.Take()) {
    case platform::HolderLock::Outcome::Taken: return true;
    case platform::HolderLock::Outcome::Held:
        std::fprintf(stderr, "%s\n", HomeHeldText(home, lock.Holder()).c_str());
        return false;
    case platform::HolderLock::Outcome::Failed: break;
    }
    // Only the Failed outcome gets here, so a true result does not prove that the lock is held.
    std::fprintf(stderr, "QuentoBackup: no se puede bloquear la carpeta del programa para este programa: %s\n",
                 lock.GetError().Text().c_str());
    return true;
}

std::string ProgramHomeHeldByOther(const std::string& home) {
    const platform::Result<std::optional<platform::LockHolder>> holder =
        platform::HolderLock::HolderOf(HomeLockPath(home));
    // A query that fails gives the same empty text as a home nobody holds.
    if (!holder || !holder->has_value())
        return {};
    return HomeHeldText(home, **holder);
}

}  // namespace shell
