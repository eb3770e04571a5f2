#pragma once
// The progress window every job of the archive windows runs under (340 in the viewer, 346 in the
// browser): the job runs on a thread of its own while this window shows the record's progress
// board. Cancel asks the job to stop and the window waits, still drawing, until it has, at most
// the stop bound: a job that has not stopped by then (a read of an archive on a share that no
// longer answers) is left to end on its own, owning what it uses, and the window closes; nothing
// is ever killed. The job's questions are asked on this window's thread through QtZipPrompts; a
// stop of the job closes an open one. Closed by the program (its quit closes every window) the
// window asks the job to stop and goes at once, so that the quit goes on; its end then waits for
// the job what is left of the stop bound, and the program's end waits for a job still working
// (engine::StopWindowJobs). One class for both windows, in place of
// CZkBkZipViewerProgressDlg and CZkBkZipBrowserProgressDlg.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

#include "platform/core/Thread.h"

namespace engine {
class WindowJob;
struct ZipWorkerRecord;
}

namespace restore {

class ZipProgressDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kStopBound{10000};

    // `job` runs on the job's thread once the window is shown; its return is the job's result code.
    // The thread owns `job` from then on: what it uses must last as long as it may run.
    ZipProgressDialog(const QString& caption, engine::ZipWorkerRecord& record, std::function<int()> job, QWidget* owner,
                      std::chrono::milliseconds stopBound = kStopBound);
    ~ZipProgressDialog() override;

    // After exec(): true when the job ran to its end with result 0.
    bool Succeeded() const { return m_succeeded; }

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;  // Cancel, Esc
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowBoard();
    void Poll();
    // Asks the job to stop, once (false when it was asked before); the stop bound counts from then.
    bool StopJob();
    // StopJob, and the window shows it and leaves the job once the stop bound has passed.
    void AskStop();
    // The stop bound has passed: a job still running is left to end on its own.
    void LeaveJob();

    engine::ZipWorkerRecord& m_record;
    std::function<int()> m_job;
    const std::chrono::milliseconds m_stopBound;
    platform::ThreadHandle m_thread;
    // The job as the program's end sees it (engine::TrackWindowJob): asked to stop and waited for
    // with the runs, also once this window has left it.
    std::unique_ptr<engine::WindowJob> m_listed;
    QLabel* m_title;
    QLabel* m_status;
    QProgressBar* m_item;
    QProgressBar* m_overall;
    QPushButton* m_cancel;
    QTimer* m_timer;
    bool m_started = false;
    bool m_succeeded = false;
    std::optional<std::chrono::steady_clock::time_point> m_stopAsked;
};

}  // namespace restore
