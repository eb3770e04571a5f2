#include "engine/restore/CZkBkDiskReadCallbacks.h"

#include "common/FormatText.h"
#include "platform/core/FileSystem.h"
#include "platform/ui/Prompter.h"
#include "platform/zip/ArchiveVolumeNames.h"
#include "engine/restore/CZkBkDiskReadSinks.h"
#include "engine/restore/CZkBkDiskReadThread.h"

void CZkBkDiskReadCallback::OnBegin(uint64_t total) {
    ArchiveActionCallback::OnBegin(total);
    m_sink.SetParts(1);
    m_sink.Restart();
    m_sink.Begin(m_szFileInZip, total);
}

bool CZkBkDiskReadCallback::OnProgress(uint64_t amount) {
    ArchiveActionCallback::OnProgress(amount);
    m_sink.Step(amount);
    return !m_sink.IsCancelled();
}

void CZkBkDiskReadCallback::CallbackEnd() {
    ArchiveActionCallback::CallbackEnd();
    m_sink.End();
}

int CZkBkDiskReadCallback::ZipProgressStep() { return m_iType == platform::cbSave ? 1024 : 4; }

void CZkBkDiskReadSpanCallback::SetArchive(const std::string& path, uint32_t lastVolume) {
    m_path = path;
    m_lastVolume = lastVolume;
}

std::string CZkBkDiskReadSpanCallback::VolumePath(uint32_t needed) const {
    return needed == m_lastVolume + 1 ? m_path : platform::ArchiveSplitVolumePath(m_path, needed);
}

bool CZkBkDiskReadSpanCallback::OnVolume(uint64_t /*value*/) {
    if (m_code != platform::ArchiveVolumeCode::forReading && m_code != platform::ArchiveVolumeCode::forWriting)
        return true;
    // The layer asks only for a volume it did not find. A split volume may have come meanwhile; the
    // archive's own name on a disk that shows another volume is no answer: the disk is asked for.
    const std::string path = VolumePath(m_uVolumeNeeded);
    if (path != m_path && platform::PathExists(path))
        return true;
    platform::ui::Prompt prompt;
    prompt.text = common::FormatText("Please, Insert the disk number %d!", static_cast<int>(m_uVolumeNeeded));
    prompt.caption = "Restoration";
    prompt.buttons = platform::ui::Buttons::OkCancel;
    prompt.icon = platform::ui::Icon::Warning;
    prompt.defaultAnswer = platform::ui::Answer::Cancel;
    return m_owner.Ask(prompt) == platform::ui::Answer::Ok;
}
