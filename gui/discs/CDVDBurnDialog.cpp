/*
 * Shows a disc burn while engine::BurnJob carries it out. The constructor builds the controls and
 * queues StartBurn, which starts the polling timer and the job. From then on OnTimer copies the
 * job's progress into the bars, and the job's end comes back as a queued OnBurnDone, which closes
 * the window with the job's result. Cancelling only asks the job to stop; the window still waits
 * for OnBurnDone.
 */
#include "gui/discs/CDVDBurnDialog.h"

#include "gui/widgets/ControlId.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <climits>

namespace {

QProgressBar* MakeBar(QWidget* parent, int id) {
    auto* bar = new QProgressBar(parent);
    bar->setTextVisible(false);
    bar->setRange(0, 100);
    bar->setValue(0);
    gui::SetControlId(bar, id);
    return bar;
}

// QProgressBar counts in int, so larger values are capped: 3,000,000,000 becomes 2,147,483,647. A
// total and a done value both above the cap show a full bar.
int ToRange(uint32_t value) {
    return static_cast<int>(std::min<uint32_t>(value, INT_MAX));
}

}  // namespace

CDVDBurnDialog::CDVDBurnDialog(const engine::BurnDiscRequest& request, QWidget* parent)
    : MediaDialog(parent),
      m_job(request.recorder, request.recorderIndex, request.parts, request.finalize),
      m_title(request.title),
      m_silent(request.silent) {
    setWindowTitle("Grabar CD/DVD");
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel("Unidad de Destino", this), 0, 0);
    m_recorder = new QLineEdit(this);
    m_recorder->setReadOnly(true);
    gui::SetControlId(m_recorder, 1371);
    layout->addWidget(m_recorder, 0, 1);
    m_sectors = MakeBar(this, 1005);
    layout->addWidget(m_sectors, 1, 0, 1, 2);
    m_processed = new QLabel("Procesado: 0.00 MB / 0.00 MB", this);
    gui::SetControlId(m_processed, 1365);
    layout->addWidget(m_processed, 2, 0, 1, 2);
    auto* imageLabel = new QLabel("Cache utilizado", this);
    gui::SetControlId(imageLabel, 1366);
    layout->addWidget(imageLabel, 3, 0);
    m_imageBuffer = MakeBar(this, 1367);
    layout->addWidget(m_imageBuffer, 3, 1);
    auto* deviceLabel = new QLabel("Buffer del dispositivo", this);
    gui::SetControlId(deviceLabel, 1369);
    layout->addWidget(deviceLabel, 4, 0);
    m_deviceBuffer = MakeBar(this, 1368);
    layout->addWidget(m_deviceBuffer, 4, 1);
    m_cancel = new QPushButton("Cancelar", this);
    gui::SetControlId(m_cancel, 2);
    layout->addWidget(m_cancel, 5, 1, Qt::AlignRight);
    connect(m_cancel, &QPushButton::clicked, this, &CDVDBurnDialog::OnCancel);

    m_timer.setInterval(kTimerInterval);
    connect(&m_timer, &QTimer::timeout, this, &CDVDBurnDialog::OnTimer);

    m_recorder->setText(QString::fromStdString(m_job.RecorderDescription()));
    // Queued, so the burn starts from the event loop, after the constructor has returned.
    QMetaObject::invokeMethod(this, &CDVDBurnDialog::StartBurn, Qt::QueuedConnection);
}

void CDVDBurnDialog::StartBurn() {
    for (QProgressBar* bar : {m_sectors, m_imageBuffer, m_deviceBuffer}) {
        bar->setRange(0, 100);
        bar->setValue(0);
    }
    m_timer.start();
    // The kit reports the end on its own thread; the window takes it on its own.
    m_job.Start([this](bool failed) {
        // The outer lambda may touch no widget, since it runs on the kit's thread. It copies
        // `failed` into a second call, which Qt posts to the thread that owns this window.
        QMetaObject::invokeMethod(this, [this, failed] { OnBurnDone(failed); }, Qt::QueuedConnection);
    });
}

void CDVDBurnDialog::OnTimer() {
    const engine::BurnJob::Progress progress = m_job.ReadProgress();
    // The range goes first because QProgressBar ignores a value outside its current range. A total
    // of 0 makes the range 0 to 0, which Qt draws as a busy bar.
    m_sectors->setRange(0, ToRange(progress.totalSectors));
    m_sectors->setValue(ToRange(progress.writtenSectors));
    m_processed->setText(QString::fromStdString(progress.processedText));
    m_imageBuffer->setRange(0, ToRange(progress.imageTotal));
    m_imageBuffer->setValue(ToRange(progress.imageDone));
    m_deviceBuffer->setRange(0, ToRange(progress.deviceTotal));
    m_deviceBuffer->setValue(ToRange(progress.deviceDone));
}

void CDVDBurnDialog::OnBurnDone(bool failed) {
    m_timer.stop();
    // The job takes in the outcome before its message and result are read below.
    m_job.Finish(failed);
    if (!m_silent)
        ShowClosingMessage(QString::fromStdString(m_job.MessageText()), "Burn CD/DVD", m_job.Result() != engine::kMediaDone);
    done(m_job.Result());
}

// The button, reject and StopFromRun all end up here; the flag makes every call after the first do
// nothing. No done() is called, so the window stays open, its bars frozen, until OnBurnDone runs.
void CDVDBurnDialog::OnCancel() {
    if (m_cancelled)
        return;
    m_cancelled = true;
    m_timer.stop();
    m_job.Cancel();
    m_cancel->setEnabled(false);
}
