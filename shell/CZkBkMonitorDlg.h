#pragma once
// The task monitor: every project with the time of its last and next run, its live status and its
// description, and the project commands in its menu, toolbar, context menu and keys. At most one
// exists; the main window creates it and is told when it closes. Its own thread (CZkMonitorThread)
// reports state changes, which arrive here as queued calls. Window thread only.
//
// Commands the monitor does not handle itself (about, exit, the logs, the settings, help) go to the
// main window through `routeToMain`.

#include <QMessageBox>

#include <functional>
#include <memory>
#include <string>

#include "gui/filetypes/CFileTypeSelectDialog.h"
#include "engine/program/ProgramServices.h"
#include "gui/widgets/CToolTipDialog.h"
#include "platform/core/Thread.h"
#include "projects/commands/ProjectCommands.h"

class CBkProjectManager;
class CBkRunControl;
class CBkScheduleItem;
class COwnerDrawMenu;
class CBkArchiveIndex;
class CBkProject;
class CLogFile;
class CZkBkConfig;
class CZkErrorCounter;
class CZkMonitorThread;
class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QStatusBar;
class QToolBar;
class QTreeWidget;

class CZkBkMonitorDlg : public CToolTipDialog {
    Q_OBJECT
public:
    // Its thread stops and is waited for (its close does it; so does an end without windows,
    // before the project manager it walks goes).
    void StopMonitorThread();
    // Command ids of the monitor's menus and keys.
    enum Command {
        kAbout = 32771,
        kShowMonitor = 32772,
        kAppExit = 32773,
        kStart = 32778,
        kPause = 32779,
        kStop = 32780,
        kEdit = 32781,
        kNew = 32782,
        kDelete = 32783,
        kBackupLog = 32787,
        kConfigLog = 32788,
        kConfiguration = 32789,
        kRestore = 32812,
        kManageArchives = 32813,
        kQuickStart = 32826,
        kExitAndStop = 32856,
        kCopy = 32857,
        kExtract = 32862,
        kFileClose = 57602,
        kHelpIndex = 57666,
    };

    struct Context {
        // The project list, the error count, the live configuration the file-type choosers take
        // their groups from (none without it), the archive index where the ZIP browser finds the
        // archives of a chain that are not beside the opened one, and the log.
        engine::ProgramServices services;
        std::function<void(int command)> routeToMain;
        // The monitor has closed: the main window forgets it (and hides itself).
        std::function<void()> closed;
    };

    explicit CZkBkMonitorDlg(Context context, QWidget* parent = nullptr);
    ~CZkBkMonitorDlg() override;

    // Rebuilds every row from the project manager's list.
    void FillProjectList();

    // The file-type choosers the project windows use while the monitor is open (null without a
    // configuration), and their groups built again after the templates changed.
    CFileTypeSelectDialog* IncludeChooser() const { return m_includeChooser.get(); }
    CFileTypeSelectDialog* ExcludeChooser() const { return m_excludeChooser.get(); }
    void RebuildFileTypeChoosers();

    // Project commands.
    // "Crear Nuevo": a name, then the new-project wizard; on Finish the project is saved and listed
    // (after the editor when the wizard asks for it), and started when the wizard asks for that.
    // Cancel at the name or in the wizard leaves nothing.
    void OnNewProject();
    // "Copiar Perfil a": the selected project's settings under a new name, through the editor.
    void OnCopyProject();
    void OnStartBackup();
    void OnPauseBackup();
    void OnStopBackup();
    void OnDeleteProject();
    // "Editar Propiedades": the project editor on a copy of the selected project; on OK the project
    // takes the copy's settings and is saved, and its schedule is planned again. A run in progress
    // keeps the project it started with.
    void OnEditProject();
    // "Restaurar desde Disco": with a project selected, the question names both routes: the restore
    // window for that project ("Restaurar este proyecto", Yes) or for any project ("Otro
    // proyecto...", No); "Cancelar" opens nothing. With none selected, the window for any project.
    void OnRestoreFromDisk();
    // "Extraer Archivos": the ZIP browser on the selected project's target folder, or with the
    // mask alone when no project is selected.
    void OnExtractFiles();
    // "Administrar Archivos": the archive manager, modal over the monitor.
    void OnManageArchives();
    void OnExitAndStopService();
    void OnProjectListRClick(const QPoint& pos);

    // Reports of the monitor thread.
    void OnTaskProgress(int taskIndex);
    void OnTaskCount();
    void OnErrorCount();

    QTreeWidget* ProjectList() const { return m_list; }
    QLabel* TaskPane() const { return m_paneTasks; }
    QLabel* ErrorPane() const { return m_paneErrors; }
    QAction* FindCommand(int command) const;
    // The context menu as it would open now (commands greyed without a selected project); caller owns it.
    QMenu* BuildContextMenu();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* AddCommand(QMenu* menu, int command, const QString& text, const QKeySequence& key = {});
    void BuildMenus();
    void BuildToolBar();
    void StartMonitorThread();

    // The run control of the selected row: null without a selected row, and null after the message
    // when the row has none. The list lock is held for the look-up only, never while a window is open.
    std::shared_ptr<CBkRunControl> LookUpSelectedProject();
    // "Restore project '<name>' [<description>]": Yes restores that project, No another one.
    QMessageBox::StandardButton AskWhichProjectToRestore(const CBkProject& project);
    // The row of a run control looked up before a question, found again after it: -1 (after the
    // message) when it has left the list meanwhile.
    int FindAgain(const std::shared_ptr<CBkRunControl>& control);
    // The project commands on the program's project manager, with the live configuration.
    projects::ProjectCommands Commands() const;
    // The name dialog with the proposal; false when the user cancelled.
    bool AskProjectName(const std::string& proposal, std::string& name);
    // The name dialog, then the test that the name is free; false when the user cancelled, and
    // after the message in `texts` when the name is reserved or taken.
    bool AskFreeName(const std::string& proposal, projects::NameTexts texts, std::string& name);
    // Lists a stored project: its row appended, selected, its schedule planned.
    void Register(std::unique_ptr<CBkProject> project);
    // The manual-backup dialog with its log lines; false when the user cancelled.
    bool AskManualBackupType(CBkRunControl& control, CBkScheduleItem& item);
    void RouteToMain(int command);

    Context m_context;
    std::unique_ptr<CFileTypeSelectDialog> m_includeChooser;
    std::unique_ptr<CFileTypeSelectDialog> m_excludeChooser;
    QMenuBar* m_menuBar;
    QToolBar* m_toolBar;
    QTreeWidget* m_list;
    QStatusBar* m_statusBar;
    QLabel* m_paneErrors;
    QLabel* m_paneTasks;
    COwnerDrawMenu* m_ownerDrawMenu;
    int m_nLastErrorCount = -1;
    std::unique_ptr<platform::FinalThread<CZkMonitorThread>> m_monitorThread;
    bool m_closed = false;
};
