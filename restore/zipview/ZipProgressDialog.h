#pragma once
// The progress window every job of the archive windows runs under (340 in the viewer, 346 in the
// browser): the job runs on a thread of its own while this window shows the record's progress
// board. Cancel asks the job to stop and the window waits, still drawing, until it has; nothing
// is ever killed. The job's questions are asked on this window's thread through QtZipPrompts.

#include <functional>
#include <memory>

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace platform {
class Thread;
}

namespace restore {

struct ZipWorkerRecord;

class ZipProgressDialog : public QDialog {
    Q_OBJECT
public:
    // `job` runs on the job's thread once the window is shown; its return is the job's result code.
    ZipProgressDialog(const QString& caption, ZipWorkerRecord& record, std::function<int()> job, QWidget* owner);
    ~ZipProgressDialog() override;

    // After exec(): true when the job ran to its end with result 0.
    bool Succeeded() const { return m_succeeded; }

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;  // Cancel, Esc, the close button

private:
    void ShowBoard();
    void Poll();

    ZipWorkerRecord& m_record;
    std::function<int()> m_job;
    std::unique_ptr<platform::Thread> m_thread;
    QLabel* m_title;
    QLabel* m_status;
    QProgressBar* m_item;
    QProgressBar* m_overall;
    QPushButton* m_cancel;
    QTimer* m_timer;
    bool m_succeeded = false;
};

}  // namespace restore
