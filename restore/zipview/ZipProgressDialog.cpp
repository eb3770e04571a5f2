#include "restore/zipview/ZipProgressDialog.h"

#include <algorithm>
#include <cstdio>

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "gui/widgets/ControlId.h"
#include "gui/widgets/WindowLayout.h"
#include "platform/core/Thread.h"
#include "engine/archives/ZipWorkerRecord.h"
#include "engine/worker/WindowJobs.h"

namespace restore {
namespace {

void NoteJobLeft(const QString& title, std::chrono::milliseconds bound) {
    std::fprintf(stderr, "QuentoBackup: la tarea de \"%s\" no se detuvo en %g s; se deja que termine por sí sola\n",
                 title.toUtf8().constData(), static_cast<double>(bound.count()) / 1000.0);
}

}  // namespace

ZipProgressDialog::ZipProgressDialog(const QString& caption, engine::ZipWorkerRecord& record, std::function<int()> job,
                                     QWidget* owner, std::chrono::milliseconds stopBound)
    : QDialog(owner), m_record(record), m_job(std::move(job)), m_stopBound(stopBound) {
    setWindowTitle(caption);
    setWindowIcon(QApplication::windowIcon());
    // Modal to its own window only: the tray, the monitor and the other windows stay at hand.
    if (owner)
        setWindowModality(Qt::WindowModal);
    m_title = new QLabel(this);
    gui::SetControlId(m_title, 1336);
    m_item = new QProgressBar(this);
    m_item->setRange(0, 1000);
    m_item->setTextVisible(false);
    gui::SetControlId(m_item, 1005);
    m_status = new QLabel(this);
    m_status->setMinimumWidth(360);
    m_status->hide();
    gui::SetControlId(m_status, 1337);
    m_overall = new QProgressBar(this);
    m_overall->setRange(0, 1000);
    m_overall->setTextVisible(false);
    m_overall->hide();
    gui::SetControlId(m_overall, 1006);
    m_cancel = new QPushButton(QStringLiteral("Cancelar"), this);
    gui::SetControlId(m_cancel, 2);
    connect(m_cancel, &QPushButton::clicked, this, &ZipProgressDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addWidget(m_item);
    layout->addWidget(m_status);
    layout->addWidget(m_overall);
    layout->addLayout(buttons);
    setMinimumWidth(400);

    m_timer = new QTimer(this);
    m_timer->setInterval(100);
    connect(m_timer, &QTimer::timeout, this, &ZipProgressDialog::Poll);
    gui::PlaceDialog(this, owner);
}

ZipProgressDialog::~ZipProgressDialog() {
    // The dialog only ends once the job has, or once the stop bound has passed since the stop was
    // asked; a dialog never shown never started it.
    if (!m_thread.IsValid() || m_thread.IsFinished()) return;
    StopJob();
    using std::chrono::milliseconds;
    const auto waited = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - *m_stopAsked);
    const milliseconds rest = std::max(m_stopBound - waited, milliseconds(0));
    if (m_thread.Wait(static_cast<uint32_t>(rest.count())) == platform::WaitResult::TimedOut)
        NoteJobLeft(windowTitle(), m_stopBound);
}

void ZipProgressDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_started) return;
    m_started = true;
    m_record.cancel = false;
    auto* thread = new platform::FunctionThread(std::move(m_job));
    // The thread deletes itself once the job returns, so that a job left running keeps what it owns.
    thread->SetAutoDelete(true);
    if (!thread->Create()) {
        delete thread;
        QTimer::singleShot(0, this, [this] { done(QDialog::Rejected); });
        return;
    }
    m_thread = thread->Handle();
    m_listed = engine::TrackWindowJob(m_thread, [this] { m_record.cancel = true; });
    ShowBoard();
    m_thread.Resume();
    m_timer->start();
}

void ZipProgressDialog::reject() {
    if (!m_thread.IsValid()) {
        QDialog::reject();
        return;
    }
    AskStop();
}

void ZipProgressDialog::closeEvent(QCloseEvent* event) {
    if (!m_thread.IsValid()) {
        QDialog::closeEvent(event);
        return;
    }
    AskStop();
    // The close button waits as Cancel does; a close by the program (its quit, which closes every
    // window and goes on only once each has closed) lets the window go now.
    if (event->spontaneous())
        event->ignore();
    else
        event->accept();
}

bool ZipProgressDialog::StopJob() {
    if (m_stopAsked) return false;
    m_stopAsked = std::chrono::steady_clock::now();
    m_record.cancel = true;
    m_thread.RequestCancel();
    return true;
}

void ZipProgressDialog::AskStop() {
    if (!StopJob()) return;
    m_cancel->setEnabled(false);
    QTimer::singleShot(m_stopBound, this, &ZipProgressDialog::LeaveJob);
}

void ZipProgressDialog::LeaveJob() {
    // A job that ended meanwhile is seen by the next poll.
    if (!m_thread.IsValid() || m_thread.IsFinished()) return;
    NoteJobLeft(windowTitle(), m_stopBound);
    m_timer->stop();
    m_thread = {};
    done(QDialog::Rejected);
}

void ZipProgressDialog::ShowBoard() {
    const engine::ZipProgressBoard::State state = m_record.board.Read();
    m_title->setText(QString::fromStdString(state.title));
    m_status->setText(QString::fromStdString(state.status));
    m_status->setVisible(state.showStatus);
    m_overall->setVisible(state.showOverall);
    m_item->setValue(state.item);
    m_overall->setValue(state.overall);
}

void ZipProgressDialog::Poll() {
    ShowBoard();
    if (!m_thread.IsFinished()) return;
    m_timer->stop();
    m_succeeded = m_thread.ExitCode() == 0;
    m_thread = {};
    done(m_succeeded ? QDialog::Accepted : QDialog::Rejected);
}

}  // namespace restore
