#pragma once
// "Borrar Unidad": clears a removable drive with a worker of its own (CZkClearDriveThread) and
// shows the drive, the worker's progress and status, and at the end the outcome, which is shown in
// every run (left on the screen without waiting in unattended runs). Start turns into Stop while a
// clear runs; a stopped clear leaves what was deleted deleted, and the user may start again or close.
//
// The worker reports on its own thread; its reports reach this window as queued signals, and it
// never touches a widget.

#include "engine/discs/CZkClearDriveThread.h"
#include "engine/discs/DiscWindows.h"
#include "gui/discs/DriveFields.h"
#include "gui/discs/MediaDialog.h"

#include <memory>

class CZkClearDriveDialog : public MediaDialog, private CZkClearDriveThread::Listener {
    Q_OBJECT
public:
    // `check` decides which roots may be cleared (tests pass their own).
    explicit CZkClearDriveDialog(const engine::ClearDriveRequest& request, QWidget* parent = nullptr,
                                 CZkClearDriveThread::DriveCheck check = engine::CheckDriveToClear);
    ~CZkClearDriveDialog() override;

    int Result() const override { return m_result; }
    void StopFromRun() override;

public slots:
    void reject() override;

signals:
    void ProgressReported(int position);
    void StatusReported(const QString& text);
    void ClearReported(bool failed, const QString& refusal);

private slots:
    void OnStart();
    void OnClearDone(bool failed, const QString& refusal);

private:
    void ShowDriveInfo();
    bool StopWorker();
    void SetRunning(bool running);
    // Ends the window once; reports that arrive later are dropped.
    void End(int result);

    // The worker's reports, on its thread: passed on as queued signals.
    void OnProgress(int position) override { emit ProgressReported(position); }
    void OnStatus(const std::string& text) override { emit StatusReported(QString::fromStdString(text)); }
    void OnClearDone(bool failed, const std::string& refusal) override {
        emit ClearReported(failed, QString::fromStdString(refusal));
    }

    std::string m_root;
    bool m_unattended;
    int m_result = -3;
    bool m_ended = false;
    bool m_clearing = false;  // the button says "Stop"
    std::unique_ptr<CZkClearDriveThread> m_worker;
    DriveFields m_fields;
};
