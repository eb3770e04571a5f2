#include "gui/discs/CZkClearDriveDialog.h"

#include "common/FilesFolders.h"
#include "engine/discs/DriveFacts.h"
#include "gui/discs/DriveFields.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

CZkClearDriveDialog::CZkClearDriveDialog(const engine::ClearDriveRequest& request, QWidget* parent,
                                         CZkClearDriveThread::DriveCheck check)
    : MediaDialog(parent), m_root(request.root), m_unattended(request.unattended) {
    setWindowTitle("Borrar Unidad");
    m_fields = MakeDriveFields(this);
    connect(m_fields.start, &QPushButton::clicked, this, &CZkClearDriveDialog::OnStart);
    connect(m_fields.cancel, &QPushButton::clicked, this, &CZkClearDriveDialog::reject);
    connect(this, &CZkClearDriveDialog::ProgressReported, m_fields.bar, &QProgressBar::setValue, Qt::QueuedConnection);
    connect(this, &CZkClearDriveDialog::StatusReported, m_fields.status, &QLabel::setText, Qt::QueuedConnection);
    connect(this, &CZkClearDriveDialog::ClearReported, this,
            qOverload<bool, const QString&>(&CZkClearDriveDialog::OnClearDone), Qt::QueuedConnection);

    m_fields.bar->setRange(0, 100);
    m_fields.bar->setValue(0);
    m_fields.status->clear();
    m_result = -3;
    m_worker = std::make_unique<CZkClearDriveThread>(static_cast<CZkClearDriveThread::Listener&>(*this),
                                                     std::move(check));
    m_worker->Start();
    ShowDriveInfo();
    m_fields.start->setFocus();
    if (request.autoStart)
        OnStart();
}

CZkClearDriveDialog::~CZkClearDriveDialog() {
    // The worker goes first: from then on it reports to no one.
    m_worker.reset();
}

void CZkClearDriveDialog::ShowDriveInfo() {
    uint64_t freeBytes = 0;
    uint64_t totalBytes = 0;
    const bool known = common::GetDiskSpace(m_root, &freeBytes, &totalBytes);
    ShowDrive(m_fields, engine::DescribeDrive(m_root), engine::SpaceText(known, totalBytes),
              engine::SpaceText(known, freeBytes));
}

bool CZkClearDriveDialog::StopWorker() {
    return m_worker->StopWorker();
}

void CZkClearDriveDialog::SetRunning(bool running) {
    m_fields.cancel->setEnabled(!running);
    m_fields.start->setText(running ? "Stop" : "Start");
}

void CZkClearDriveDialog::OnStart() {
    m_result = -1;
    if (!m_clearing) {
        // A worker that is not waiting for a job yet (new, or still taking a stop) is waited for.
        if (!m_worker->IsIdle() && !StopWorker())
            return;
        m_result = -2;
        m_clearing = true;
        m_worker->PostClearDrive(m_root);
        SetRunning(true);
        return;
    }
    // "Stop": a worker that took an earlier stop late is idle by now, and stays so; it is never
    // given the drive again unless the user presses Start.
    if (StopWorker()) {
        m_result = -2;
        m_clearing = false;
        SetRunning(false);
    }
}

void CZkClearDriveDialog::End(int result) {
    if (m_ended)
        return;
    m_ended = true;
    m_result = result;
    done(result);
}

void CZkClearDriveDialog::OnClearDone(bool failed, const QString& refusal) {
    if (m_ended)
        return;
    m_clearing = false;
    QString text;
    if (!refusal.isEmpty())
        text = QString("La unidad [%1] no se vació: %2.").arg(QString::fromStdString(m_root), refusal);
    else if (failed)
        text = "Some errors occured! Try clear drive manually or format it.";
    else
        text = QString("Success. Drive [%1] is clear.").arg(QString::fromStdString(m_root));
    m_result = failed ? -1 : 6;
    ShowClosingMessage(text, "ClearDrive", failed, m_unattended);
    End(m_result);
}

void CZkClearDriveDialog::reject() {
    // Cancel is disabled while a clear runs; Esc and closing the window wait for Stop as well.
    if (!m_fields.cancel->isEnabled())
        return;
    End(m_result);
}

void CZkClearDriveDialog::StopFromRun() {
    if (!m_worker->IsIdle())
        StopWorker();
    End(engine::kMediaCancelled);
}
