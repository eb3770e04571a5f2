#include "projects/tasks/CBkRunControl.h"

#include <cerrno>

#include "common/CLogFile.h"
#include "common/CZkErrorCounter.h"
#include "common/PathText.h"
#include "common/ProgramTextTable.h"
#include "common/SizeDateText.h"
#include "platform/core/TextParts.h"
#include "platform/core/File.h"
#include "platform/core/FileSystem.h"
#include "platform/core/FileUtil.h"
#include "projects/project/CBkProject.h"

using platform::ScopedLock;
using platform::Time;

namespace {

constexpr size_t kStatusFileMaxRead = 100;

// Whether a link (one that leads nowhere included) stands where a status file was looked for.
bool IsLink(const platform::Result<platform::PathInfo>& there) {
    return there && there->kind == platform::PathInfo::Kind::Link;
}

// The project's folder opened as the constructor says; none when it cannot be.
platform::HeldFolder OpenProjectFolder(const std::string& path, const platform::HeldFolder& projects) {
    const std::string whole = common::RemoveBackslash(path);
    platform::Result<platform::HeldFolder> folder =
        projects.IsOpen() ? projects.OpenIn(whole.substr(whole.rfind('/') + 1)) : platform::HeldFolder::Open(whole);
    return folder ? *folder : platform::HeldFolder();
}

std::string Field(const std::string& text, int n) {
    return std::string(platform::TrimSpace(common::GetToken(text, n, ";"), platform::TrimEnds::Back));
}

Time TimeField(const std::string& field) { return field.empty() ? Time::Empty() : common::ParseDateTime(field); }

}  // namespace

CBkRunControl::CBkRunControl(std::unique_ptr<CBkProject> project, CBkRunStarter* starter,
                             const platform::HeldFolder& projects)
    : m_project(std::move(project)),
      m_starter(starter),
      m_name(m_project->GetName()),
      m_folderPath(m_project->GetFolderPath()),
      m_folder(OpenProjectFolder(m_folderPath, projects)),
      m_byPath(!m_folder.IsOpen() && !projects.IsOpen()),
      m_log(m_project->GetLogFile()),
      m_errorCounter(m_project->GetErrorCounter()),
      m_lastRun(Time::Empty()),
      m_nextRun(Time::Empty()),
      m_errorStateTime(Time::Empty()) {}

// A run holds its run control until its thread ends, so none is running here: nothing to stop.
CBkRunControl::~CBkRunControl() = default;

void CBkRunControl::SetState(uint32_t add, uint32_t remove, std::optional<int> percent, std::optional<int64_t> files,
                             std::optional<int64_t> bytes) {
    uint32_t changed;
    {
        ScopedLock lock(m_stateMutex, platform::kInfinite);
        const uint32_t old = m_state;
        m_state = (m_state | add) & ~remove;
        if (percent)
            m_percent = *percent;
        if (files)
            m_files = *files;
        if (bytes)
            m_bytes = *bytes;
        changed = old ^ m_state;
        if (changed & (kRunning | kFailed))
            WriteErrStateLocked();
    }
    SignalChanges(changed);
}

void CBkRunControl::SignalChanges(uint32_t changed) {
    m_stateEvent.Set();
    if (changed & kRunning)
        m_runningEvent.Set();
}

uint32_t CBkRunControl::GetState(int* percent, int64_t* files, int64_t* bytes) const {
    ScopedLock lock(m_stateMutex, platform::kInfinite);
    if (percent)
        *percent = m_percent;
    if (files)
        *files = m_files;
    if (bytes)
        *bytes = m_bytes;
    return m_state;
}

bool CBkRunControl::TryStart() {
    {
        ScopedLock lock(m_stateMutex, platform::kInfinite);
        if (m_state & kRunning)
            return false;
        m_state |= kRunning | kStarting;
        WriteErrStateLocked();
    }
    m_runningEvent.Set();
    return true;
}

CBkRunControl::Status CBkRunControl::GetStatus() const {
    ScopedLock lock(m_stateMutex, platform::kInfinite);
    Status status;
    status.state = m_state;
    status.percent = m_percent;
    status.files = m_files;
    status.bytes = m_bytes;
    status.lastRun = m_lastRun;
    status.nextRun = m_nextRun;
    status.nextScheduleId = m_nextScheduleId;
    status.timesChanged = m_timesChanged;
    return status;
}

void CBkRunControl::SetTimesChanged() {
    {
        ScopedLock lock(m_stateMutex, platform::kInfinite);
        m_timesChanged = true;
    }
    m_stateEvent.Set();
}

std::string CBkRunControl::StatusFilePath(const char* name) const { return m_folderPath + "/" + name; }

// Never read through a link nor waiting on a FIFO: anything but a regular file at the name is a
// file that cannot be read. A missing file is created empty, as the start-up pass leaves it.
std::optional<std::string> CBkRunControl::ReadStatusFile(const char* name) const {
    using platform::File;
    if (!m_folder.IsOpen() && !m_byPath)
        return std::nullopt;
    File file;
    const bool opened =
        m_folder.IsOpen()
            ? file.OpenIn(m_folder.Descriptor(), name, m_folder.PathOf(name), File::Access::ReadOnly, File::Create::No,
                          0, File::Target::RegularFileOnly)
            : file.Open(StatusFilePath(name), File::Access::ReadOnly, File::Create::No, 0, File::Target::RegularFileOnly);
    if (!opened) {
        if (file.GetError().SystemCode() != ENOENT)
            return std::nullopt;
        WriteStatusFile(name, "");
        return std::string();
    }
    char buffer[kStatusFileMaxRead];
    const int64_t got = file.ReadAt(0, buffer, sizeof buffer);
    if (got < 0)
        return std::nullopt;
    return std::string(buffer, static_cast<size_t>(got));
}

// A file that cannot be written is skipped: the times it keeps are only shown, and the running bit
// of a run that ended is read at the next start as the end of the program during a run. So is one
// with a link at its name: the program's own files are never written through a link, nor a link
// replaced by one of them.
void CBkRunControl::WriteStatusFile(const char* name, const std::string& text) const {
    if (m_folder.IsOpen()) {
        if (!IsLink(platform::QueryPathIn(*m_folder.Descriptor(), name, m_folder.PathOf(name))))
            (void)platform::WriteFileAtomicIn(m_folder.Descriptor(), m_folder.PathOf(name), text);
    } else if (m_byPath && !IsLink(platform::QueryPath(StatusFilePath(name), platform::Links::NoFollow))) {
        (void)platform::WriteFileAtomic(StatusFilePath(name), text);
    }
}

void CBkRunControl::ReadPrjStat() {
    const std::optional<std::string> text = ReadStatusFile(kPrjStatName);
    const Time lastRun = text ? TimeField(Field(*text, 0)) : Time::Empty();
    ScopedLock lock(m_stateMutex, platform::kInfinite);
    m_lastRun = lastRun;
}

// A file that cannot be written is skipped: the times it keeps are only shown, never relied on.
void CBkRunControl::WritePrjStat() {
    std::string text;
    {
        ScopedLock lock(m_stateMutex, platform::kInfinite);
        text = m_lastRun.ToStoredText();
    }
    WriteStatusFile(kPrjStatName, text);
}

void CBkRunControl::ReadPrjErrState() {
    const std::optional<std::string> text = ReadStatusFile(kPrjErrStateName);
    bool endedDuringRun = false;
    {
        ScopedLock lock(m_stateMutex, platform::kInfinite);
        if (!text) {
            m_errorStateTime = Time::Empty();
            m_state &= ~kFailed;
        } else {
            m_errorStateTime = TimeField(Field(*text, 0));
            if (Field(*text, 1) == "1")
                m_state |= kFailed;
            else
                m_state &= ~kFailed;
            if (Field(*text, 2) == "1") {
                m_state |= kFailed;
                endedDuringRun = true;
            }
        }
    }
    if (endedDuringRun)
        LogProject('E', common::GetProgramText(83), true);
}

void CBkRunControl::WritePrjErrState() {
    ScopedLock lock(m_stateMutex, platform::kInfinite);
    WriteErrStateLocked();
}

// Written under the state mutex, so that of two threads changing the bits the later one also writes
// last; the atomic replace leaves the old or the new content, never a mix.
void CBkRunControl::WriteErrStateLocked() {
    const std::string text = m_errorStateTime.ToStoredText() + ";" + ((m_state & kFailed) ? "1" : "0") + ";" +
                             ((m_state & kRunning) ? "1" : "0");
    WriteStatusFile(kPrjErrStateName, text);
}

void CBkRunControl::LogProject(char type, const std::string& text, bool count) const {
    if (m_log) {
        m_log->AddLine(CLogFile::ProjectLine(type, m_name, text));
        m_log->Flush();
    }
    if (count && m_errorCounter)
        m_errorCounter->Add(1);
}

CBkRunControl::RunView CBkRunControl::ViewRun(uint64_t* serial, platform::ThreadHandle* handle) const {
    ScopedLock lock(m_stateMutex, 0);
    if (!lock.IsLocked())
        return RunView::Busy;
    if (!(m_state & kRunning) || !m_run.IsValid())
        return RunView::NoRun;
    if (m_state & kStarting)
        return RunView::Starting;
    if (serial)
        *serial = m_runSerial;
    if (handle)
        *handle = m_run;
    return RunView::Running;
}
