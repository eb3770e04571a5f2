#pragma once
// "Grabar CD/DVD": burns one batch of parts with the recording kit and shows its progress, the
// recorder's description, and at the end the outcome (unless silent). The burn itself runs on the
// kit's thread (engine::BurnJob); its end reaches this window as a queued call.
//
// Cancel (the button, Esc, closing the window) aborts the burn and waits for the kit to report its
// end: the window never ends while the kit still works on the batch.

#include "engine/discs/BurnJob.h"
#include "engine/discs/DiscWindows.h"
#include "gui/discs/MediaDialog.h"

#include <QTimer>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

class CDVDBurnDialog : public MediaDialog {
    Q_OBJECT
public:
    static constexpr int kTimerInterval = 100;  // ms

    explicit CDVDBurnDialog(const engine::BurnDiscRequest& request, QWidget* parent = nullptr);

    int Result() const override { return m_job.Result(); }
    std::string ErrorText() const override { return m_job.ErrorText(); }
    void StopFromRun() override { OnCancel(); }

public slots:
    void reject() override { OnCancel(); }

private slots:
    void StartBurn();
    void OnTimer();
    void OnBurnDone(bool failed);

private:
    void OnCancel();

    engine::BurnJob m_job;
    std::string m_title;
    bool m_silent;
    bool m_cancelled = false;
    QTimer m_timer;
    QPushButton* m_cancel;
    QProgressBar* m_sectors;
    QLabel* m_processed;
    QProgressBar* m_imageBuffer;
    QProgressBar* m_deviceBuffer;
    QLineEdit* m_recorder;
};
