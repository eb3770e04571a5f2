/*
 * Erases a disc through engine::EraseJob and closes with the job's result. OnStart, from the
 * button or queued by autoStart, starts the job; the timer then moves the bar by elapsed time, not
 * by real progress, until the kit's end arrives as a queued OnEraseDone. m_erasing is set between
 * those two points and makes reject, and so StopFromRun, do nothing.
 */
#include "gui/discs/CDVDClearDriveDialog.h"

#include "gui/discs/DriveFields.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

CDVDClearDriveDialog::CDVDClearDriveDialog(const engine::EraseDiscRequest& request, QWidget* parent)
    : MediaDialog(parent),
      m_job(request.drive, request.recorder, request.full),
      m_autoStart(request.autoStart),
      m_silent(request.silent) {
    setWindowTitle(m_job.IsFull() ? "Format CD/DVD Disk" : "Borrar Unidad CD/DVD");
    m_fields = MakeDriveFields(this);
    connect(m_fields.start, &QPushButton::clicked, this, &CDVDClearDriveDialog::OnStart);
    connect(m_fields.cancel, &QPushButton::clicked, this, &CDVDClearDriveDialog::reject);
    m_timer.setInterval(kTimerInterval);
    connect(&m_timer, &QTimer::timeout, this, &CDVDClearDriveDialog::OnTimer);

    m_fields.bar->setRange(0, m_job.ExpectedTime());
    m_fields.bar->setValue(0);
    m_fields.status->clear();
    m_result = -3;
    ShowDriveInfo();
    m_fields.start->setFocus();
    // Queued, so OnStart runs from the event loop: a disc that cannot be erased then calls done()
    // after the constructor has returned.
    if (m_autoStart)
        QMetaObject::invokeMethod(this, &CDVDClearDriveDialog::OnStart, Qt::QueuedConnection);
}

void CDVDClearDriveDialog::ShowDriveInfo() {
    const engine::EraseJob::DriveInfo info = m_job.ReadDriveInfo();
    ShowDrive(m_fields, info.facts, info.capacityText, info.freeText);
}

void CDVDClearDriveDialog::OnStart() {
    const engine::EraseJob::Start started = m_job.StartErase([this](bool failed) {
        QMetaObject::invokeMethod(this, [this, failed] { OnEraseDone(failed); }, Qt::QueuedConnection);
    });
    // Taken before the switch, because the NotErasable case closes the window with it.
    m_result = m_job.Result();
    switch (started) {
    case engine::EraseJob::Start::Started:
        m_erasing = true;
        m_fields.bar->setRange(0, m_job.ExpectedTime());
        m_fields.bar->setValue(0);
        m_timer.start();
        // Both buttons are disabled from here on: the start button reads "Stop" but cannot be
        // pressed.
        m_fields.cancel->setEnabled(false);
        m_fields.start->setText("Stop");
        m_fields.start->setEnabled(false);
        break;
    case engine::EraseJob::Start::NotErasable:
        m_timer.stop();
        if (!m_silent)
            ShowClosingMessage(QString::fromStdString(m_job.MessageText()), "ClearDrive", true);
        done(m_result);
        break;
    // An erase is already under way, so its bar, timer and buttons are left as they are.
    case engine::EraseJob::Start::Running:
        break;
    }
}

void CDVDClearDriveDialog::OnTimer() {
    // Each tick adds its own 100 ms. With an expected time of 250 the bar shows 100, then 200, and
    // the next 300 is past the end and starts again at 0.
    int position = m_fields.bar->value() + kTimerInterval;
    if (position > m_job.ExpectedTime())
        position = 0;
    m_fields.bar->setRange(0, m_job.ExpectedTime());
    m_fields.bar->setValue(position);
}

void CDVDClearDriveDialog::OnEraseDone(bool failed) {
    m_erasing = false;
    m_timer.stop();
    m_fields.bar->setValue(m_fields.bar->maximum());
    m_job.Finish(failed);
    m_result = m_job.Result();
    if (!m_silent)
        ShowClosingMessage(QString::fromStdString(m_job.MessageText()), "ClearDrive", failed);
    done(m_result);
}

void CDVDClearDriveDialog::reject() {
    // Once the erase runs, nothing closes the window but its end.
    if (m_erasing)
        return;
    // Without any start this still returns the -3 set in the constructor.
    done(m_result);
}

// While an erase runs this returns without closing anything; the window then ends through
// OnEraseDone.
void CDVDClearDriveDialog::StopFromRun() {
    reject();
}
