/*
 * Brings the right archive of a backup chain into the record's archive object as the rows of a job
 * ask for it, and finds their entries there. A job calls PrepareOrAsk for a row, and FindEntry for
 * the same row once that returned true, since FindEntry searches whatever archive is open.
 * ZipChainAccess remembers the last archive tried, so rows that follow each other in one archive
 * cost a single open. Finish forgets it again.
 */
#include "engine/archives/ZipEntryAccess.h"

#include "common/FormatText.h"
#include "common/SpanishErrors.h"
#include "platform/core/FileSystem.h"
#include "projects/archives/CBkArchiveRecord.h"
#include "projects/archives/CBkProjectArchives.h"
#include "projects/catalogue/CBkProjectFileList.h"
#include "engine/archives/ZipJob.h"
#include "engine/archives/ZipWorkerRecord.h"

namespace engine {

bool ZipEntryAccess::PrepareOrAsk(const CZkBkZipFileRecord& row, platform::ui::Prompter& prompts, bool* asked) {
    if (Prepare(row)) return true;
    // Failing rows of archives 2, 2, 3, 2 ask three times, the second row being passed over
    // silently. Archive 0 asks for every row, because 0 is also the starting value of m_lastAsked.
    if (row.archive != m_lastAsked || row.archive == 0) {
        m_lastAsked = row.archive;
        if (asked) *asked = true;
        const std::string reason = FailureReason();
        const std::string text = reason.empty()
                                     ? common::FormatText("Can't open archive \n[%s]\nContinue?", ArchiveName().c_str())
                                     : common::FormatText("Can't open archive \n[%s]\n%s\nContinue?",
                                                          ArchiveName().c_str(), reason.c_str());
        if (!AskToContinue(prompts, kBrowserCaption, text)) throw CZkBkZipViewException::Cancelled();
    }
    return false;
}

std::string ZipOpenArchiveAccess::ArchiveName() const { return m_record->archiveName; }

std::string ZipOpenArchiveAccess::ArchivePath() const { return m_record->ArchivePath(); }

void ZipOpenArchiveAccess::Finish() { m_record->archive.ArchiveEndExtraction(); }

std::string GetArchiveName(const ZipWorkerRecord& record, int number) {
    if (!record.catalogue || number < 1 || number > static_cast<int>(record.catalogue->Archives.size())) return {};
    // Chain numbers start at 1, so archive 1 is at index 0.
    return record.catalogue->Archives[static_cast<size_t>(number - 1)];
}

std::string GetArchivePath(const ZipWorkerRecord& record, int number) {
    const std::string name = GetArchiveName(record, number);
    if (name.empty()) return {};
    // Joined as they are, so archiveFolder must end with its separator.
    const std::string beside = record.archiveFolder + name;
    if (platform::PathExists(beside)) return beside;
    if (record.group) {
        if (const std::shared_ptr<CBkArchiveRecord> entry = record.group->FindArchive(name)) return entry->GetPath();
    }
    return {};
}

bool ZipChainAccess::Prepare(const CZkBkZipFileRecord& row) {
    // A failed open is remembered as well and not tried again for the next row. A row of archive 0
    // ends here on a fresh object, with no name and no reason, which is why PrepareOrAsk has a
    // text without one.
    if (row.archive == m_current) return m_opened;
    m_current = row.archive;
    m_name = GetArchiveName(*m_record, m_current);
    m_path = GetArchivePath(*m_record, m_current);
    m_opened = false;
    m_reason.clear();
    if (m_path.empty()) {
        m_reason = "no está junto al archivo abierto ni en el índice de archivos";
        return false;
    }
    try {
        m_record->archive.ArchiveClose();
        m_opened = m_record->archive.ArchiveOpen(m_path, platform::ArchiveOpenMode::readOnly);
        if (!m_opened) m_reason = common::FormatText("[%s] no se pudo abrir", m_path.c_str());
        // The password is handed over after each successful open, so that one already given serves
        // the next archive of the chain too.
        if (m_opened && m_record->password.Held()) m_record->archive.ArchiveSetPassword(m_record->password.Key());
    } catch (const platform::CZipException& e) {
        m_opened = false;
        m_reason = common::FormatText("[%s] %s", m_path.c_str(), common::SpanishArchiveErrorText(e).c_str());
    }
    return m_opened;
}

int64_t ZipChainAccess::FindEntry(const CZkBkZipFileRecord& row) {
    try {
        return m_record->archive.ArchiveFindEntry(row.name);
    } catch (const platform::CZipException&) {
        return -1;
    }
}

void ZipChainAccess::Finish() {
    m_record->archive.ArchiveClose();
    // With the number back at 0, a later Prepare opens the archive anew instead of relying on one
    // that was closed.
    m_current = 0;
    m_opened = false;
}

}  // namespace engine
