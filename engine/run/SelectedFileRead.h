#pragma once
// One selected file as the store reads it for the archive: opened (its test made ahead, or made
// here), checked against what the collect met, and readied for each read its add makes
// (AddOneVersion): what was read ahead is used only while it is the version to store, and each read
// again tests or opens the file again and checks it again.
//
// What stands at the selected name when it is read is stored: another regular file put there (a
// save by rename, which is atomic, so one whole version) is the file's next version. Only a file
// that is gone, or is no longer a regular file (a link where the collect met none, a folder, a
// device), or whose folder became a link, is left out, with a warning naming it; a file that cannot
// be read is left out with an error.

#include <optional>
#include <string>

#include "engine/run/AddOneVersion.h"
#include "engine/run/CZkBkFileToStore.h"
#include "engine/run/RunStoreOpen.h"
#include "engine/run/StoredVersionNote.h"
#include "platform/core/Time.h"
#include "projects/catalogue/CBkFileEntry.h"
#include "projects/catalogue/CBkFileListFolder.h"

namespace engine {

class SelectedFileRead final : public VersionReads {
public:
    // Why the file is left out: it is no longer what was selected (a warning), or it could not be
    // read (an error); the text names it.
    struct Refusal {
        bool changed = false;
        std::string text;
    };

    // `item` and `selected` (the file as the collect met it) outlive this.
    SelectedFileRead(CZkBkFileToStore& item, const CBkFileFacts& selected, projects::TimeMode timeMode);

    // Readies the add for its first read; false when the file is left out (RefusedBy tells why).
    bool Ready();
    bool ReadAgain(platform::ArchiveAddInfo& add) override;

    const std::optional<Refusal>& RefusedBy() const { return m_refusal; }
    // How the version stored differs from the file selected, given what the add read.
    StoredVersion Stored(const platform::FileVersionRead& read) const { return {read, m_replaced, m_cut, m_changed}; }
    // The last write of the version read, as the catalogue records it.
    platform::Time ReadTime() const { return m_readTime; }

private:
    // The file as the last test opened it checked against the selection; false when it is left out.
    bool Check();
    // The add readied for the version the last test opened.
    void ReadAsOpened();

    CZkBkFileToStore& m_item;
    const CBkFileFacts& m_selected;
    projects::TimeMode m_timeMode;
    RunStoreOpen m_open;
    const platform::zip::ZipPreparedEntry* m_prepared;
    platform::Time m_readTime;
    std::optional<Refusal> m_refusal;
    bool m_replaced = false;
    bool m_cut = false;
    bool m_changed = false;
};

}  // namespace engine
