#pragma once
// The restore window (template 277): restores a project from its archives in one of three modes
// (see OpenDiskRead.h). It shows where the archives come from (drive, type, size, folder, archive
// names), lets the person pick another archive ("...", modes 1 and 2) and change the options
// ("Opciones"), and starts and stops the restore worker ("Iniciar"/"Detener") with its status text
// and two bars. A run that ends says so in a box ("Restauración terminada.", "... con errores." or
// "La restauración ha fallado.", with the failure's reason and the counts) and closes the window;
// a stopped run leaves it open and idle.
//
// The worker runs on its own thread and never touches the window: its texts, bars and end arrive by
// queued calls, its questions through a WindowPrompter over this window. "Detener" and closing the
// window ask it to stop; the window goes idle (or closes) once it has. A worker that has not ended
// within kStopBound is left to end on its own, and the log says so; nothing is killed. The program's
// quit (gui::QuitProgram) closes it so and waits for it at most that bound; the program's exit then
// stops a run left with the runs and, when it does not end, keeps what it uses
// (ProgramCore::StopRuns). Opened over a window, it is modal to that window only.

#include <QDialog>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Thread.h"
#include "projects/project/CBkProjectTarget.h"
#include "engine/restore/CZkBkDiskReadThread.h"
#include "engine/restore/RestoreRequestBuilder.h"
#include "restore/diskwindow/OpenDiskRead.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class RestoreDestinationBox;

namespace restore {
struct DiskReadEnd;
}

class CZkBkDiskRead : public QDialog {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kStopBound{10000};

    CZkBkDiskRead(const restore::DiskReadRequest& request, QWidget* parent);
    ~CZkBkDiskRead() override;

    int Mode() const { return static_cast<int>(m_builder.Mode()); }
    const std::vector<std::shared_ptr<CBkProjectArchives>>& TouchedGroups() const { return m_touchedGroups; }
    bool IsRunning() const { return m_run.IsValid(); }
    const CZkBkDiskReadThread::Options& Options() const { return m_options; }
    const CBkProjectTarget& Target() const { return m_builder.Target(); }
    std::string SourcePath() const { return m_builder.SourcePath(); }
    QPushButton* StartButton() const { return m_start; }
    QPushButton* OptionsButton() const { return m_optionsButton; }
    QPushButton* BrowseButton() const { return m_browse; }
    QPushButton* CancelButton() const { return m_cancel; }
    RestoreDestinationBox* DestinationBox() const { return m_destination; }
    QLabel* Status() const { return m_status; }
    QProgressBar* ItemBar() const { return m_itemBar; }
    QProgressBar* OverallBar() const { return m_overallBar; }

    // The archive picked by hand: false, changing nothing, when its file name does not fit the
    // mode's pattern (the caller says so and asks again).
    bool TakeArchive(const std::string& path);

    // From the worker, on the window thread.
    void ShowStatus(int run, const QString& text);
    void ShowBars(int run, int stepPerMille, int overallPerMille);
    void OnThreadFinished(const restore::DiskReadEnd& end);

    // Esc, "Cancelar" and the close box: during a run they ask it to stop and close once it has.
    void reject() override;

private:
    void BuildControls();
    void ShowDriveInfo();
    void ShowArchiveNames();
    void OnOptions();
    // The destination box's options about files already there, set from the options.
    void ShowReplaceOptions();
    // The program's backup folder, where the file dialog starts when there is no drive to start at.
    std::string BackupFolder() const;
    void OnStartStop();
    // The file dialog for an archive; `fromButton` false is the first choice of modes 1 and 2,
    // whose cancel closes the window.
    void OnChooseArchive(bool fromButton);
    void StartRun();
    void StopRun(bool closing);
    void OnStopBoundPassed();
    // How the restore ended, with the failure's reason and the other notes of the end, the counts
    // and, in its details, each file not brought back with its reason.
    void ShowEndBox(const restore::DiskReadEnd& end);
    void EnableControls(bool idle);
    void ShowIdle();
    void NoteRunLeft();

    restore::DiskReadRequest m_request;
    engine::RestoreRequestBuilder m_builder;
    CZkBkDiskReadThread::Options m_options;
    std::vector<std::shared_ptr<CBkProjectArchives>> m_touchedGroups;

    platform::ThreadHandle m_run;
    int m_runNumber = 0;
    bool m_closing = false;
    QTimer* m_stopBound;

    QLabel* m_picture;
    QLineEdit* m_drive;
    QLineEdit* m_type;
    QLineEdit* m_size;
    QLineEdit* m_source;
    QPushButton* m_browse;
    QPlainTextEdit* m_archives;
    QCheckBox* m_localCopies;
    RestoreDestinationBox* m_destination;
    QLabel* m_status;
    QProgressBar* m_itemBar;
    QProgressBar* m_overallBar;
    QPushButton* m_start;
    QPushButton* m_optionsButton;
    QPushButton* m_cancel;
};
