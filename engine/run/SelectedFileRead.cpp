#include "engine/run/SelectedFileRead.h"

#include <cerrno>

#include "common/FormatText.h"
#include "common/SpanishErrors.h"
#include "platform/core/ExclusiveOpen.h"
#include "platform/core/RootFolder.h"

namespace engine {

namespace {

// Why a file failed the open test (opens for reading, nobody holds a write lock on it, its first
// bytes can be read).
std::string OpenFailureText(const platform::Error& error, platform::ExclusiveReadStep step, const std::string& path) {
    const std::string reason = error.SystemCode() == platform::kHeldByAnother
                                   ? "abrir " + path + ": otro programa lo tiene bloqueado para escribir"
                                   : common::SpanishErrorText(error);
    return common::FormatText(step == platform::ExclusiveReadStep::Open ? "No se peude abrir,Error (%d), [%s]"
                                                                        : "No se puede leer, Error (%d), [%s]",
                              error.SystemCode(), path.c_str()) +
           " " + reason;
}

// A selected file that is no longer one the store may take for it.
SelectedFileRead::Refusal Changed(const std::string& path, const char* why) {
    return {true, "No se guarda [" + path + "]: cambió desde que se seleccionó (" + why + ")"};
}

// What the failed test says of what stands at the name now; null when the file is there but could
// not be read (an error of its own). `atName`: the folder opened, and the test failed at the name.
const char* NoLongerSelected(const platform::Error& error, bool atName) {
    if (platform::IsLinkInPlaceOfFolder(error))
        return "una de sus carpetas es ahora un enlace";
    switch (error.SystemCode()) {
    case ENOENT:
        return "ya no existe";
    case ENOTDIR:
        return "una de sus carpetas ya no es una carpeta";
    case ENXIO:  // a socket
        return "ya no es un archivo normal";
    default:
        break;
    }
    // A link refused on the way to the file (the root's) is an error of its own.
    if (atName && error.ReasonCode() == platform::ErrorReason::LinkNotFollowed)
        return "ahora es un enlace";
    if (error.ReasonCode() == platform::ErrorReason::NotRegularFile)
        return "ya no es un archivo normal";
    return nullptr;
}

}  // namespace

SelectedFileRead::SelectedFileRead(CZkBkFileToStore& item, const CBkFileFacts& selected, projects::TimeMode timeMode)
    : m_item(item), m_selected(selected), m_timeMode(timeMode), m_open(item), m_prepared(item.prepared) {}

bool SelectedFileRead::Ready() {
    if (!Check())
        return false;
    // The entry carries the time of the version read: the file may have changed since the collect
    // met it. One made ahead with the collect's time is read again here with its own.
    const bool headOnly = !m_prepared && m_open.TestedAhead() && m_open.File().headSize >= platform::kExclusiveReadHead;
    // A file longer than the head read ahead is read on from its descriptor now: the head and the
    // lock test are made again, so that what is stored is the file at one time, not its head from
    // the test ahead (files, or a disk change, ago) and the rest as it is now.
    if (headOnly || (m_prepared && m_readTime.Seconds() != m_item.add.modificationTime))
        return ReadAgain(m_item.add);
    ReadAsOpened();
    return true;
}

bool SelectedFileRead::ReadAgain(platform::ArchiveAddInfo&) {
    m_prepared = nullptr;
    m_open.Again();
    if (!Check())
        return false;
    ReadAsOpened();
    return true;
}

bool SelectedFileRead::Check() {
    const std::string& path = m_open.Path();
    const platform::Status& readable = m_open.Readable();
    if (!readable) {
        const platform::Error& error = readable.GetError();
        if (const char* why = NoLongerSelected(error, m_open.FolderOpened()))
            m_refusal = Changed(path, why);
        else
            m_refusal = Refusal{false, OpenFailureText(error, m_open.Step(), path)};
        return false;
    }
    const platform::ExclusiveReadFile& file = m_open.File();
    if (file.throughLink && !m_selected.ThroughLink) {
        m_refusal = Changed(path, "ahora es un enlace");
        return false;
    }
    // Another regular file at the name is the file's next version: stored, and said so.
    m_replaced = m_selected.Identity.IsKnown() && file.identity != m_selected.Identity;
    m_cut = !m_replaced && file.version.size < static_cast<uint64_t>(m_selected.Size);
    m_readTime = projects::LastWriteTime(file.version.modified.tv_sec, file.version.modified.tv_nsec, m_timeMode);
    m_changed = !m_replaced && !m_cut &&
                (m_readTime != m_selected.Time || file.version.size != static_cast<uint64_t>(m_selected.Size));
    return true;
}

void SelectedFileRead::ReadAsOpened() {
    platform::ArchiveAddInfo& add = m_item.add;
    add.modificationTime = static_cast<time_t>(m_readTime.Seconds());
    add.prepared = m_prepared;
    add.openedSource = m_prepared ? nullptr : &m_open.File();
}

}  // namespace engine
