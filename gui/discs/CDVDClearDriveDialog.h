#pragma once
// "Borrar Unidad CD/DVD": erases a rewritable disc, quickly or fully, with the recording kit. It
// shows the drive, its type, the disc's capacity and free space, and moves a bar against the time an
// erase is expected to take (starting over when the erase takes longer), until the kit reports the
// end. An erase cannot be interrupted: once it runs, the window ends only with it.

#include "engine/discs/DiscWindows.h"
#include "engine/discs/EraseJob.h"
#include "gui/discs/DriveFields.h"
#include "gui/discs/MediaDialog.h"

#include <QTimer>

class CDVDClearDriveDialog : public MediaDialog {
    Q_OBJECT
public:
    static constexpr int kTimerInterval = 100;  // ms

    explicit CDVDClearDriveDialog(const engine::EraseDiscRequest& request, QWidget* parent = nullptr);

    int Result() const override { return m_result; }
    void StopFromRun() override;

public slots:
    void reject() override;

private slots:
    void OnStart();
    void OnTimer();
    void OnEraseDone(bool failed);

private:
    void ShowDriveInfo();

    engine::EraseJob m_job;
    bool m_autoStart;
    bool m_silent;
    int m_result = -3;
    bool m_erasing = false;  // from the start until the kit's end has reached this window
    QTimer m_timer;
    DriveFields m_fields;
};
