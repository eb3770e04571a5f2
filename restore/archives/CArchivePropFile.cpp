/*
 * Shows one archive's properties and lets its saved flag be changed. SaveData(false) fills in what
 * the record knows at once and starts a worker, which reads the archive's files and posts growing
 * sums back to the page. SaveData(true) writes the flag only if it differs from the one loaded.
 * The worker leaves the widgets alone and hands their updates to PageWorker::Post. ZkCloseWindow
 * stops it, both when the dialog closes and when the page is destroyed.
 */
#include "restore/archives/CArchivePropFile.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "gui/widgets/CPercentProgressCtrl.h"
#include "gui/widgets/ControlId.h"
#include "platform/core/FileSystem.h"
#include "projects/archives/ArchiveNames.h"
#include "projects/archives/CBkArchiveRecord.h"
#include "restore/archives/CArchivePropDlg.h"
#include "restore/archives/PropPageParts.h"

using engine::ArchiveContents;

namespace {

constexpr const char* kFullSize = "%M (%B %b)";

}  // namespace

CArchivePropFile::CArchivePropFile(CArchivePropDlg* owner, std::shared_ptr<CBkArchiveRecord> archive, CLogFile* log)
    : CPropBkShape(owner), m_owner(owner), m_archive(std::move(archive)), m_log(log) {
    m_fileName = restore::PageEdit(this, 1208);
    m_projectName = restore::PageEdit(this, 1140);
    m_folder = restore::PageEdit(this, 1211);
    m_size = restore::PageText(this, 1009);
    m_unpacked = restore::PageText(this, 1214);
    m_ratio = new CPercentProgressCtrl(this);
    gui::SetControlId(m_ratio, 1005);
    m_contents = restore::PageText(this, 1218);
    m_created = restore::PageEdit(this, 1209);
    m_saved = restore::SavedCheck(this);

    QGridLayout* grid = restore::PageGrid(this, 0, m_fileName);
    restore::AddRow(grid, QStringLiteral("Nombre Proy.:"), m_projectName);
    restore::AddRow(grid, QStringLiteral("Carpeta:"), m_folder);
    restore::AddRow(grid, QStringLiteral("Tamaño:"), m_size);
    restore::AddRow(grid, QStringLiteral("Peso Unpacked:"), m_unpacked);
    restore::AddRow(grid, QStringLiteral("Compress Ratio:"), m_ratio);
    restore::AddRow(grid, QStringLiteral("Contiene:"), m_contents);
    restore::AddRow(grid, QStringLiteral("Creado:"), m_created);
    restore::AddRow(grid, QStringLiteral("Estado:"), m_saved);
    grid->setRowStretch(grid->rowCount(), 1);
}

// Stops the worker while the members its functions use through `this` still exist. A virtual call
// in a destructor resolves to this class's own version.
CArchivePropFile::~CArchivePropFile() { ZkCloseWindow(); }

bool CArchivePropFile::SaveData(bool save) {
    if (!save) {
        m_fileName->setText(QString::fromStdString(m_archive->GetName()));
        m_projectName->setText(QString::fromStdString(projects::ArchiveDisplayName(m_archive->GetPath())));
        m_folder->setText(QString::fromStdString(m_archive->GetFolder()));
        m_created->setText(restore::CreatedText(m_archive->GetTime()));
        // A first value from the record, so that the field is not blank; the worker replaces it
        // with the size of all volumes.
        ShowSize(static_cast<uint64_t>(m_archive->GetSize()));
        m_unpacked->clear();
        m_ratio->setRange(0, 100);
        m_ratio->setValue(100);
        // Remembered so that saving can tell a real change from an untouched check box.
        m_loadedSaved = m_archive->IsSaved();
        m_saved->setChecked(m_loadedSaved);
        CalcUnpakSize();
        return true;
    }
    const bool saved = m_saved->isChecked();
    // An unchanged flag counts as success and leaves the index unwritten and the owner unmarked.
    if (saved == m_loadedSaved)
        return true;
    m_archive->SetSaved(saved);
    m_loadedSaved = saved;
    const bool written = restore::SaveIndexOf(m_archive->GetGroup(), this);
    // Marked whether or not the index was written, since the record in memory already has the new
    // flag and the caller's view of it is out of date.
    m_owner->SetChanged();
    return written;
}

// Runs at least twice for a page whose dialog was closed: once from the dialog and once from the
// destructor.
void CArchivePropFile::ZkCloseWindow() { m_worker.Stop(m_log, "Propiedades del archivo: la suma del tamaño de " + m_archive->GetName()); }

void CArchivePropFile::ShowSize(uint64_t bytes) { m_size->setText(restore::SizeText(bytes, kFullSize)); }

void CArchivePropFile::ShowContents(const ArchiveContents& sums) {
    m_ratio->setValue(sums.Ratio());
    m_unpacked->setText(restore::SizeText(sums.unpacked, kFullSize));
    m_contents->setText(QString::fromStdString(engine::ContentsText(sums.Files(), sums.folders)));
}

void CArchivePropFile::CalcUnpakSize() {
    const QPointer<QObject> page(this);
    // Copied on the window thread, so the worker does not have to read the shared record.
    const std::string path = m_archive->GetPath();
    m_worker.Start([this, page, path] {
        using restore::PageWorker;
        // The record's size is the last volume's alone; the page shows what the archive takes.
        const uint64_t onDisk = engine::ArchiveBytesOnDisk(path);
        PageWorker::Post(page, [this, onDisk] { ShowSize(onDisk); });
        restore::ReportPace pace;
        const ArchiveContents sums = engine::SumArchiveContents(path, [&](const ArchiveContents& sofar) {
            // Stop requests are noticed here, between progress reports, so a long sum can be given
            // up early.
            if (PageWorker::Stopped())
                return false;
            // The pace keeps a large archive from flooding the window thread with updates. The
            // sums are captured by value because the worker goes on changing its own while the
            // posted call waits.
            if (pace.Due())
                PageWorker::Post(page, [this, sofar] { ShowContents(sofar); });
            return true;
        });
        // Posted regardless of the pace, or the page could stay at the last partial sums. After a
        // stop nothing more is sent.
        if (!PageWorker::Stopped())
            PageWorker::Post(page, [this, sums] { ShowContents(sums); });
    });
}
