/*
 * Shows the totals of a project's archives and lets all of them be marked saved or unsaved
 * together. SaveData(false) reads names, folders and the flag on the window thread, then
 * CalcArcAmount gives a worker its own list of archives to sum. The worker posts partial and final
 * sums to ShowSums. SaveData(true) asks for confirmation before it changes the group and writes
 * the index. ZkCloseWindow stops the worker and is called again by the destructor.
 */
#include "restore/archives/CArchivePropProject.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <optional>

#include "gui/widgets/MessageBox.h"
#include "platform/core/FileSystem.h"
#include "projects/archives/CBkArchiveIndex.h"
#include "projects/archives/CBkProjectArchives.h"
#include "restore/archives/CArchivePropDlg.h"
#include "restore/archives/PropPageParts.h"

using engine::GroupSums;

CArchivePropProject::CArchivePropProject(CArchivePropDlg* owner, std::shared_ptr<CBkProjectArchives> group,
                                         CLogFile* log)
    : CPropBkShape(owner), m_owner(owner), m_group(std::move(group)), m_log(log) {
    m_projectName = restore::PageEdit(this, 1208);
    m_location = restore::PageEdit(this, 1220);
    m_folders = restore::PageEdit(this, 1211);
    m_size = restore::PageText(this, 1009);
    m_contents = restore::PageText(this, 1217);
    m_unsaved = restore::PageText(this, 1219);
    m_created = restore::PageEdit(this, 1209);
    m_saved = restore::SavedCheck(this);

    QGridLayout* grid = restore::PageGrid(this, 1, m_projectName);
    restore::AddRow(grid, QStringLiteral("Ubicación:"), m_location);
    restore::AddRow(grid, QStringLiteral("Backup folders:"), m_folders);
    restore::AddRow(grid, QStringLiteral("Tamaño:"), m_size);
    restore::AddRow(grid, QStringLiteral("Contiene:"), m_contents);
    restore::AddRow(grid, QStringLiteral("Sin Guardar:"), m_unsaved);
    restore::AddRow(grid, QStringLiteral("Creado:"), m_created);
    restore::AddRow(grid, QStringLiteral("Estado:"), m_saved);
    grid->setRowStretch(grid->rowCount(), 1);
}

// The worker must stop before the members go, because its posted functions reach the labels
// through `this`.
CArchivePropProject::~CArchivePropProject() { ZkCloseWindow(); }

void CArchivePropProject::FillFolders() {
    const std::string name = m_group->GetName();
    CBkArchiveIndex* index = m_group->GetIndex();
    // A group without an index gives an empty location; the folder fields and the creation time
    // then stay empty.
    const std::string location = index ? index->GetFolder() : std::string();
    std::vector<CBkFolderLocation> locations;
    if (index)
        index->GetLocations(locations);
    // The system keeps no creation time of a folder: its modification time stands in.
    std::optional<int64_t> oldest;
    // Does two jobs: it tells whether the project's folder exists in the given place, and it
    // lowers `oldest` to that folder's time. The two strings are joined as they are, so `folder`
    // must bring its own trailing separator: "/b/" and "Docs" give "/b/Docs".
    auto folderTime = [&](const std::string& folder) -> bool {
        const platform::Result<platform::PathInfo> info = platform::QueryPath(folder + name);
        if (!info || info->kind != platform::PathInfo::Kind::Folder)
            return false;
        // Folder times of 500, 300 and 400 leave 300; the empty optional lets the first folder
        // found set the start value.
        if (!oldest || info->mtimeSeconds < *oldest)
            oldest = info->mtimeSeconds;
        return true;
    };
    // Called only for its effect on `oldest`; whether the folder exists does not matter here.
    if (!location.empty())
        folderTime(location);
    std::string folders;
    for (const CBkFolderLocation& place : locations) {
        // Only places that hold a folder of this project are listed, and the place itself is
        // shown, not the joined path. Two hits give "/a/; /b/".
        if (!place.Folder.empty() && folderTime(place.Folder))
            folders += (folders.empty() ? "" : "; ") + place.Folder;
    }
    m_location->setText(QString::fromStdString(location));
    // When no listed place has the project's folder, the index's own folder is shown instead.
    m_folders->setText(QString::fromStdString(folders.empty() ? location : folders));
    // Left blank when no folder was found, rather than showing a date made from zero.
    m_created->setText(oldest ? restore::CreatedText(platform::Time(*oldest)) : QString());
}

bool CArchivePropProject::SaveData(bool save) {
    if (!save) {
        m_projectName->setText(QString::fromStdString(m_group->GetName()));
        FillFolders();
        m_size->clear();
        m_contents->clear();
        m_unsaved->clear();
        // One unsaved archive is enough to clear the check. In a group with both kinds the box
        // starts unchecked, and leaving it so changes none of them.
        m_loadedSaved = !m_group->HasUnsaved();
        m_saved->setChecked(m_loadedSaved);
        CalcArcAmount();
        return true;
    }
    const bool saved = m_saved->isChecked();
    if (saved == m_loadedSaved)
        return true;
    const QString question = saved ? QStringLiteral("Mark ALL archives as SAVED?") : QStringLiteral("Mark ALL archives as UNSAVED?");
    // Any answer but Yes changes nothing yet returns true, so the refusal does not count as a
    // failed save and OK still closes the dialog. m_loadedSaved keeps its value, so a later save
    // with the same check would ask again.
    if (gui::AskMessageBox(QMessageBox::Question, QStringLiteral("Confirmation"), question,
                           QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this) != QMessageBox::Yes)
        return true;
    m_group->SetAllSaved(saved);
    m_loadedSaved = saved;
    const bool written = restore::SaveIndexOf(m_group, this);
    // Set even when writing the index failed, because the flags in memory have changed and the
    // caller's tree must follow.
    m_owner->SetChanged();
    return written;
}

void CArchivePropProject::ZkCloseWindow() { m_worker.Stop(m_log, "Propiedades del archivo: las sumas del proyecto " + m_group->GetName()); }

void CArchivePropProject::ShowSums(const GroupSums& sums) {
    const QString total = restore::SizeText(sums.size, "%M");
    m_size->setText(restore::SizeText(sums.size, "%M (%B %b)"));
    m_contents->setText(QStringLiteral("%1 archives (%2)").arg(sums.count).arg(total));
    m_unsaved->setText(QStringLiteral("%1 archives (%2)").arg(sums.unsavedCount).arg(restore::SizeText(sums.unsavedSize, "%M")));
}

void CArchivePropProject::CalcArcAmount() {
    const QPointer<QObject> page(this);
    // A copy of the list taken under the index lock: a run may add an archive meanwhile.
    auto archives = engine::WholeArchives(*m_group);
    // The list moves into the worker's function, which then owns it; archives added to the group
    // later are not part of these sums.
    m_worker.Start([this, page, archives = std::move(archives)] {
        using restore::PageWorker;
        restore::ReportPace pace;
        const GroupSums sums = engine::SumArchives(archives, [&](const GroupSums& sofar) {
            // Checked at each progress report, so closing the page need not wait for the whole
            // list.
            if (PageWorker::Stopped())
                return false;
            // Partial sums are posted only when the pace allows, each as a copy, since the sum
            // continues meanwhile.
            if (pace.Due())
                PageWorker::Post(page, [this, sofar] { ShowSums(sofar); });
            return true;
        });
        // The final totals skip the pace check, so a last report that was held back cannot leave
        // the page short.
        if (!PageWorker::Stopped())
            PageWorker::Post(page, [this, sums] { ShowSums(sums); });
    });
}
