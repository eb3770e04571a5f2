/*
 * Gives a start the program home to itself, or words in Spanish why it cannot have it. Take relies
 * on Refusal, which opens the folder, takes the lock through that folder's descriptor and turns
 * the outcome into a text, empty on success. TakeAndOpenHome runs this before
 * ProgramCore::OpenHome, so a start that is refused the lock never gets to the configuration.
 * ProgramHomeHeldByOther looks at the same lock file by its path and takes no lock.
 */
#include "engine/program/ProgramHomeLock.h"

#include <cstdio>

#include "common/SpanishErrors.h"
#include "engine/program/ProgramCore.h"
#include "platform/core/FileSystem.h"

namespace engine {

namespace {

constexpr const char* kLockName = "QuentoBackup.lock";

// A lock that cannot be held (a folder, a link or a pipe at its name) would let a second program
// in; `error` is the lock file's.
std::string LockRefusedText(const std::string& home, const platform::Error& error) {
    // The error's own reason stands unless the path turns out to hold something other than a
    // regular file; a failed query keeps it too. NoFollow lets a link be named as a link instead
    // of as its target.
    std::string reason = common::SpanishReason(error);
    using Kind = platform::PathInfo::Kind;
    if (const platform::Result<platform::PathInfo> there = platform::QueryPath(error.Path(), platform::Links::NoFollow);
        there && there->kind != Kind::File)
        reason = there->kind == Kind::Link ? "es un enlace" : there->kind == Kind::Folder ? "es una carpeta" : "no es un archivo normal";
    return "QuentoBackup: no se puede bloquear la carpeta del programa " + home + " con el archivo " + error.Path() +
           " (" + reason +
           "): solo un programa puede usarla a la vez y sin ese bloqueo no se puede asegurar; corríjalo antes de "
           "iniciar el programa";
}

}  // namespace

// Both "/a" and "/a/" give "/a/QuentoBackup.lock", so the lock and the launcher's query agree on
// the path however the home is written.
std::string HomeLockPath(const std::string& home) {
    std::string path = home;
    if (path.empty() || path.back() != '/')
        path += '/';
    return path + kLockName;
}

std::string HomeHeldText(const std::string& home, const platform::LockHolder& holder) {
    std::string text = "QuentoBackup: otro QuentoBackup ya usa la carpeta del programa " + home;
    // One known detail is enough for the bracket: no host and process 42 gives "(equipo
    // desconocido, proceso 42)". With neither, it is left out.
    if (!holder.host.empty() || holder.pid != 0)
        text += " (equipo " + (holder.host.empty() ? std::string("desconocido") : holder.host) + ", proceso " +
                std::to_string(holder.pid) + ")";
    return text + ": solo un programa puede usarla a la vez; ciérrelo antes de iniciar este";
}

std::string PrivateFolderRefusedText(const platform::Error& error) {
    using platform::ErrorReason;
    if (error.ReasonCode() == ErrorReason::LinkAtPrivateFolder)
        return "QuentoBackup: " + common::UnsafePrivateFolderText(error) +
               ": el programa no lo sigue ni escribe a través de él; bórrelo (o ponga allí una carpeta suya) antes "
               "de iniciar el programa";
    if (error.ReasonCode() == ErrorReason::PrivateFolderOfOtherUser)
        return "QuentoBackup: " + common::UnsafePrivateFolderText(error) +
               ": el programa no la usa, porque ese usuario podría leer o cambiar lo que guarda en ella; bórrela o "
               "muévala antes de iniciar el programa";
    return "QuentoBackup: no se puede usar la carpeta del programa " + error.Path() + ": " +
           common::SpanishReason(error);
}

ProgramHomeLock::ProgramHomeLock(std::string home) : m_home(std::move(home)) {}

bool ProgramHomeLock::Take() {
    // A repeated call must stop here: going on would reach the emplace in Refusal, which destroys
    // the lock object that holds the home.
    if (m_lock && m_lock->IsTaken())
        return true;
    m_refusal = Refusal();
    if (m_refusal.empty())
        return true;
    std::fprintf(stderr, "%s\n", m_refusal.c_str());
    return false;
}

std::string ProgramHomeLock::Refusal() {
    platform::Result<platform::UniqueFd> folder = platform::OpenPrivateFolder(m_home);
    if (!folder)
        return PrivateFolderRefusedText(folder.GetError());
    // Through the folder just checked: a link put at the home's name since is not followed.
    m_lock.emplace(*folder, kLockName, HomeLockPath(m_home));
    switch (m_lock->Take()) {
    case platform::HolderLock::Outcome::Taken: return {};
    case platform::HolderLock::Outcome::Held: return HomeHeldText(m_home, m_lock->Holder());
    case platform::HolderLock::Outcome::Failed: break;
    }
    return LockRefusedText(m_home, m_lock->GetError());
}

void ProgramHomeLock::Release() {
    if (m_lock)
        m_lock->Release();
}

bool TakeAndOpenHome(ProgramHomeLock& lock, ProgramCore& core, const std::string& home) {
    if (!lock.Take())
        return false;
    // On failure the lock stays taken, and the caller's object gives it up on Release or at its
    // end.
    if (const platform::Status opened = core.OpenHome(home); !opened) {
        std::fprintf(stderr, "%s\n", PrivateFolderRefusedText(opened.GetError()).c_str());
        return false;
    }
    return true;
}

std::string ProgramHomeHeldByOther(const std::string& home) {
    const platform::Result<std::optional<platform::LockHolder>> holder =
        platform::HolderLock::HolderOf(HomeLockPath(home));
    // A failed look also yields a text, so a caller cannot mistake it for a free home.
    if (!holder)
        return LockRefusedText(home, holder.GetError());
    if (!holder->has_value())
        return {};
    return HomeHeldText(home, **holder);
}

}  // namespace engine
