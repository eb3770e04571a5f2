#include "shell/CZkBkMonitorDlg.h"

#include <QAbstractButton>
#include <QAction>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QStatusBar>
#include <QStyle>
#include <QPixmap>
#include <QScreen>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <mutex>

#include "editor/folders/FolderPagesInstall.h"
#include "common/CLogFile.h"
#include "common/CZkErrorCounter.h"
#include "common/PathText.h"
#include "common/ProgramTextTable.h"
#include "common/SpanishErrors.h"
#include "editor/ProjectEditor.h"
#include "gui/widgets/COwnerDrawMenu.h"
#include "gui/widgets/MessageBox.h"
#include "restore/archives/CZkBkSaveToDiskDlg.h"
#include "restore/diskwindow/OpenDiskRead.h"
#include "restore/zipview/CZkBkZipBrowser.h"
#include "gui/widgets/ControlId.h"
#include "gui/widgets/CutCellTips.h"
#include "gui/widgets/WindowLayout.h"
#include "projects/archives/CBkArchiveIndex.h"
#include "projects/config/CZkBkConfig.h"
#include "projects/project/CBkFolderItem.h"
#include "projects/project/CBkProject.h"
#include "projects/project/CBkRootItem.h"
#include "projects/project/CBkScheduleItem.h"
#include "projects/tasks/CBkProjectManager.h"
#include "projects/tasks/CBkRunControl.h"
#include "shell/CManualBackupDialog.h"
#include "shell/CProjectNameDialog.h"
#include "shell/CZkMonitorThread.h"
#include "shell/MonitorStatusText.h"
#include "shell/ProgramIcon.h"

namespace {

constexpr uint32_t kMonitorStopWaitMs = 2000;

QString Q(const std::string& text) { return QString::fromStdString(text); }

void ShowBox(QWidget* owner, QMessageBox::Icon icon, const QString& caption, const QString& text) {
    gui::AskMessageBox(icon, caption, text, QMessageBox::Ok, owner);
}

// The description column of a project's row: a project that could not be read whole is marked
// there with its damage (its description may be what was lost), the whole text in the row's tip.
void ShowDescription(QTreeWidgetItem* row, const CBkProject& project) {
    const platform::Status whole = projects::ProjectCommands::CheckReadWhole(project);
    const QString text = whole ? Q(project.Description)
                               : QStringLiteral("Proyecto dañado: ") + Q(common::SpanishErrorText(whole.GetError()));
    row->setText(4, text);
    for (int column = 0; column < row->columnCount(); ++column)
        row->setToolTip(column, whole ? QString() : text);
}

// What the questions about a project show between its brackets ("Restore project '%s' [%s]"): its
// description, else (a project made without one) the folders it backs up.
std::string ProjectInBrackets(const CBkProject& project) {
    if (!project.Description.empty())
        return project.Description;
    constexpr int kNamed = 3;
    std::string folders;
    for (int i = 0; i < project.GetRootCount() && i < kNamed; ++i)
        folders += (i ? ", " : "") + project.GetRoot(i)->GetRootPath();
    if (project.GetRootCount() > kNamed)
        folders += ", ...";
    return folders;
}

}  // namespace

CZkBkMonitorDlg::CZkBkMonitorDlg(Context context, QWidget* parent)
    : CToolTipDialog(parent, Qt::Window), m_context(std::move(context)) {
    setWindowTitle(QStringLiteral("Corvane Monitor"));
    if (m_context.services.Config()) {
        m_includeChooser = std::make_unique<CFileTypeSelectDialog>(m_context.services.Config(), true, this);
        m_excludeChooser = std::make_unique<CFileTypeSelectDialog>(m_context.services.Config(), false, this);
        RebuildFileTypeChoosers();
        // The project editor's folder pages add types through this monitor's choosers.
        editor::InstallFolderPages([monitor = QPointer<CZkBkMonitorDlg>(this)](bool include) -> CFileTypeSelectDialog* {
            if (!monitor)
                return nullptr;
            return include ? monitor->IncludeChooser() : monitor->ExcludeChooser();
        });
    }
    setSizeGripEnabled(true);
    setMinimumSize(400, 300);
    resize(730, 465);

    m_menuBar = new QMenuBar(this);
    m_ownerDrawMenu = new COwnerDrawMenu(this);
    BuildMenus();
    m_toolBar = new QToolBar(this);
    BuildToolBar();

    m_list = new QTreeWidget(this);
    gui::SetControlId(m_list, 1023);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSortingEnabled(false);
    m_list->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Prev Time"), QStringLiteral("Next Time"),
                             QStringLiteral("Status"), QStringLiteral("Description")});
    // The status column is as wide as a running backup's progress text with large counts.
    const QString longStatus = Q(shell::ProgressStatusText(CBkRunControl::kRunning, 100, 999999, int64_t{99} << 30));
    const int statusWidth = m_list->fontMetrics().horizontalAdvance(longStatus) + 16;
    const int widths[] = {140, 120, 120, statusWidth, 160};
    for (int i = 0; i < 5; ++i)
        m_list->setColumnWidth(i, widths[i]);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QWidget::customContextMenuRequested, this, &CZkBkMonitorDlg::OnProjectListRClick);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { FindCommand(kEdit)->trigger(); });
    gui::ShowCutCellsInToolTips(m_list);
    const bool storedColumns = gui::LoadListColumns(m_list, gui::GetAppSettings(), "BkMonitor_PrjList");

    m_statusBar = new QStatusBar(this);
    // The window's own size grip is the one in the corner; the status bar adds none.
    m_statusBar->setSizeGripEnabled(false);
    m_paneErrors = new QLabel(QStringLiteral("OK"), this);
    m_paneErrors->setMinimumWidth(50);
    m_paneErrors->installEventFilter(this);
    gui::SetControlId(m_paneErrors, 106);
    m_paneTasks = new QLabel(QStringLiteral("Tasks - 0"), this);
    m_paneTasks->setMinimumWidth(50);
    gui::SetControlId(m_paneTasks, 105);
    m_statusBar->addPermanentWidget(m_paneErrors);
    m_statusBar->addPermanentWidget(m_paneTasks);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(m_menuBar);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_statusBar);

    // Wide enough for the whole toolbar (no button behind the toolbar's extension arrow) and for
    // every column.
    int columnsWidth = 0;
    for (int i = 0; i < m_list->columnCount(); ++i)
        columnsWidth += m_list->columnWidth(i);
    const int fitting = std::max({width(), m_toolBar->sizeHint().width() + 8, columnsWidth + 8});
    const int screenWidth = screen() ? screen()->availableGeometry().width() : fitting;
    resize(std::min(fitting, std::max(width(), screenWidth * 9 / 10)), height());
    // On a screen too small for every column at its width, the description (the last column, which
    // takes what is left) gives up room first, down to its title, then the status column: a very
    // long progress text is cut rather than a column pushed out of view.
    const int descriptionTitle = m_list->header()->sectionSizeHint(4);
    const int statusRoom = width() - 8 - descriptionTitle - (columnsWidth - widths[3] - widths[4]);
    if (!storedColumns && statusRoom < widths[3])
        m_list->setColumnWidth(3, std::max(statusRoom, m_list->header()->sectionSizeHint(3)));
    // The description is as wide as the room the other columns leave, whatever the window's width,
    // never narrower than its title; a description it cuts shows whole as the cell's tool tip. (The
    // width stored with the columns is such a fitted width, not a floor.)
    m_list->setColumnWidth(4, descriptionTitle);
    gui::GiveRoomToColumn(m_list, 4);

    OnTaskCount();
    OnErrorCount();
    setWindowIcon(shell::ProgramIcon());
    FillProjectList();
    setWindowTitle(Q(common::GetProgramText(52) + " - " + common::GetProgramText(53)));
    StartMonitorThread();
}

CZkBkMonitorDlg::~CZkBkMonitorDlg() { StopMonitorThread(); }

QAction* CZkBkMonitorDlg::AddCommand(QMenu* menu, int command, const QString& text, const QKeySequence& key) {
    // One action per command: the menu, the toolbar, the context menu and the keys share it.
    QAction* action = FindCommand(command);
    if (!action) {
        action = new QAction(text, this);
        gui::SetControlId(action, command);
        if (!key.isEmpty()) {
            action->setShortcut(key);
            action->setShortcutContext(Qt::WindowShortcut);
        }
        addAction(action);
        connect(action, &QAction::triggered, this, [this, command] {
            switch (command) {
            case kStart: OnStartBackup(); break;
            case kPause: OnPauseBackup(); break;
            case kStop: OnStopBackup(); break;
            case kDelete: OnDeleteProject(); break;
            case kEdit: OnEditProject(); break;
            case kCopy: OnCopyProject(); break;
            case kNew: OnNewProject(); break;
            case kRestore: OnRestoreFromDisk(); break;
            case kExtract: OnExtractFiles(); break;
            case kManageArchives: OnManageArchives(); break;
            case kExitAndStop: OnExitAndStopService(); break;
            case kFileClose: close(); break;
            default: RouteToMain(command); break;
            }
        });
    }
    if (menu)
        menu->addAction(action);
    return action;
}

QAction* CZkBkMonitorDlg::FindCommand(int command) const {
    for (QAction* action : actions()) {
        if (gui::GetControlId(action) == command)
            return action;
    }
    return nullptr;
}

void CZkBkMonitorDlg::BuildMenus() {
    QMenu* file = m_menuBar->addMenu(QStringLiteral("&Archivo"));
    AddCommand(file, kConfiguration, QStringLiteral("&Configuración"), QKeySequence(Qt::ALT | Qt::Key_F7));
    AddCommand(file, kBackupLog, QStringLiteral("&Backup Log"), QKeySequence(Qt::ALT | Qt::Key_L));
    AddCommand(file, kConfigLog, QStringLiteral("Configuración &Log"));
    file->addSeparator();
    AddCommand(file, kExitAndStop, QStringLiteral("Salir y Detener Servicio"));
    file->addSeparator();
    AddCommand(file, kFileClose, QStringLiteral("Cerrar"), QKeySequence(Qt::ALT | Qt::Key_F4));

    QMenu* project = m_menuBar->addMenu(QStringLiteral("&Proyecto"));
    AddCommand(project, kStart, QStringLiteral("&Iniciar Backup"), QKeySequence(Qt::Key_F5));
    AddCommand(project, kPause, QStringLiteral("Pausar"), QKeySequence(Qt::Key_F2));
    AddCommand(project, kStop, QStringLiteral("Detener"), QKeySequence(Qt::CTRL | Qt::Key_F2));
    project->addSeparator();
    AddCommand(project, kRestore, QStringLiteral("Restaurar desde Disco"), QKeySequence(Qt::CTRL | Qt::Key_F7))
        ->setStatusTip(QStringLiteral("Restaurar Proyecto desde disco: el elegido en la lista u otro, desde el "
                                      "archivo ZIP que elija"));
    AddCommand(project, kExtract, QStringLiteral("Extraer Archivos"));
    project->addSeparator();
    AddCommand(project, kManageArchives, QStringLiteral("Administrar Archivos"), QKeySequence(Qt::CTRL | Qt::Key_F6));
    project->addSeparator();
    AddCommand(project, kEdit, QStringLiteral("&Editar Propiedades"), QKeySequence(Qt::ALT | Qt::Key_Return));
    project->addSeparator();
    AddCommand(project, kDelete, QStringLiteral("&Eliminar"), QKeySequence(Qt::Key_Delete));
    AddCommand(project, kCopy, QStringLiteral("Copiar Perfil a"), QKeySequence(Qt::ALT | Qt::Key_C));
    AddCommand(project, kNew, QStringLiteral("&Crear Nuevo"), QKeySequence(Qt::CTRL | Qt::Key_N));

    QMenu* help = m_menuBar->addMenu(QStringLiteral("&Ayuda"));
    AddCommand(help, kHelpIndex, QStringLiteral("&Indice"), QKeySequence(Qt::Key_F1));
    AddCommand(help, kQuickStart, QStringLiteral("Inicio Rápido"));
    help->addSeparator();
    AddCommand(help, kAbout, QStringLiteral("&Acerca de..."));

    // Alt+X ends the program directly, as the main window's exit command.
    AddCommand(nullptr, kAppExit, QString(), QKeySequence(Qt::ALT | Qt::Key_X));

    m_ownerDrawMenu->Attach(m_menuBar);
    m_ownerDrawMenu->AddIcon(style()->standardIcon(QStyle::SP_DialogCloseButton), kFileClose);
    m_ownerDrawMenu->AddIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation), kAbout);
}

namespace {

constexpr int kToolBarIconSize = 32;

// The style's icons come in different sizes and are never enlarged: each is drawn at the toolbar's
// one size, so that every button and caption stands at the same height.
QIcon ToolBarIcon(const QIcon& icon) {
    const QSize size(kToolBarIconSize, kToolBarIconSize);
    QPixmap pixmap = icon.pixmap(icon.actualSize(QSize(128, 128)));
    if (pixmap.size() != size)
        pixmap = pixmap.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QIcon uniform;
    uniform.addPixmap(pixmap, QIcon::Normal);
    uniform.addPixmap(icon.pixmap(icon.actualSize(QSize(128, 128)), QIcon::Disabled)
                          .scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation),
                      QIcon::Disabled);
    return uniform;
}

}  // namespace

void CZkBkMonitorDlg::BuildToolBar() {
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolBar->setIconSize(QSize(kToolBarIconSize, kToolBarIconSize));
    m_toolBar->setMovable(false);
    const struct {
        int command;
        const char* caption;
        QStyle::StandardPixmap icon;
    } buttons[] = {
        {kNew, "Nuevo", QStyle::SP_FileIcon},           {0, nullptr, {}},
        {kStart, "Iniciar", QStyle::SP_MediaPlay},      {kPause, "Pausar", QStyle::SP_MediaPause},
        {kStop, "Detener", QStyle::SP_MediaStop},       {0, nullptr, {}},
        {kEdit, "Editar", QStyle::SP_FileDialogDetailedView}, {0, nullptr, {}},
        {kRestore, "Restaurar", QStyle::SP_DialogOpenButton}, {kExtract, "Extraer", QStyle::SP_DirOpenIcon},
        {0, nullptr, {}},
        {kConfiguration, "Configuración", QStyle::SP_FileDialogListView}, {0, nullptr, {}},
        {kBackupLog, "Ver log", QStyle::SP_FileDialogContentsView}, {0, nullptr, {}},
        {kAbout, "Acerca de", QStyle::SP_MessageBoxInformation},
    };
    for (const auto& button : buttons) {
        if (!button.command) {
            m_toolBar->addSeparator();
            continue;
        }
        QAction* command = FindCommand(button.command);
        auto* action = m_toolBar->addAction(ToolBarIcon(style()->standardIcon(button.icon)),
                                            QString::fromUtf8(button.caption));
        action->setEnabled(command->isEnabled());
        if (!command->statusTip().isEmpty()) {
            action->setToolTip(command->statusTip());
            action->setStatusTip(command->statusTip());
        }
        gui::SetControlId(action, button.command);
        connect(action, &QAction::triggered, command, &QAction::trigger);
    }
}

void CZkBkMonitorDlg::StartMonitorThread() {
    QPointer<CZkBkMonitorDlg> self(this);
    CZkMonitorThread::Calls calls;
    calls.taskProgress = [self](int index) {
        QMetaObject::invokeMethod(self.data(), [self, index] { if (self) self->OnTaskProgress(index); },
                                  Qt::QueuedConnection);
    };
    calls.taskCount = [self] {
        QMetaObject::invokeMethod(self.data(), [self] { if (self) self->OnTaskCount(); }, Qt::QueuedConnection);
    };
    calls.errorCount = [self] {
        QMetaObject::invokeMethod(self.data(), [self] { if (self) self->OnErrorCount(); }, Qt::QueuedConnection);
    };
    m_monitorThread = std::make_unique<platform::FinalThread<CZkMonitorThread>>(m_context.services.ProjectManager(), std::move(calls));
    if (m_monitorThread->Create())
        m_monitorThread->Resume();
}

void CZkBkMonitorDlg::StopMonitorThread() {
    if (!m_monitorThread)
        return;
    m_monitorThread->RequestStop();
    // The thread never waits for a lock or a window, so it ends within one cycle; one that has not
    // ended yet is cancelled and waited for by its wrapper.
    m_monitorThread->Wait(kMonitorStopWaitMs);
    m_monitorThread.reset();
}

void CZkBkMonitorDlg::RouteToMain(int command) {
    if (m_context.routeToMain)
        m_context.routeToMain(command);
}

void CZkBkMonitorDlg::RebuildFileTypeChoosers() {
    for (CFileTypeSelectDialog* chooser : {m_includeChooser.get(), m_excludeChooser.get()}) {
        if (chooser)
            chooser->BuildTypeGroups();
    }
}

void CZkBkMonitorDlg::FillProjectList() {
    m_list->clear();
    if (m_context.services.ProjectManager()) {
        std::lock_guard lock(m_context.services.ProjectManager()->GetListLock());
        m_context.services.ProjectManager()->ForEachRunControl([this](const std::shared_ptr<CBkRunControl>& control) {
            const CBkRunControl::Status status = control->GetStatus();
            auto* row = new QTreeWidgetItem(m_list);
            row->setText(0, Q(control->GetName()));
            row->setIcon(0, shell::ProgramIcon());
            row->setText(3, Q(shell::ShortStatusText(status.state, status.percent)));
            row->setText(1, Q(shell::MonitorTimeText(status.lastRun)));
            row->setText(2, Q(shell::MonitorTimeText(status.nextRun)));
            ShowDescription(row, *control->GetProject());
        });
    }
    if (QTreeWidgetItem* first = m_list->topLevelItem(0)) {
        m_list->setCurrentItem(first);
        first->setSelected(true);
        m_list->scrollToItem(first);
    }
}

void CZkBkMonitorDlg::OnTaskProgress(int taskIndex) {
    // Reports queued before the close may still come until the window is deleted; by then the
    // program's end may have freed the project manager.
    if (!m_context.services.ProjectManager() || m_closed)
        return;
    CBkRunControl::Status status;
    {
        std::lock_guard lock(m_context.services.ProjectManager()->GetListLock());
        const auto controls = m_context.services.ProjectManager()->GetRunControls();
        if (taskIndex < 0 || taskIndex >= static_cast<int>(controls.size()))
            return;
        status = controls[taskIndex]->GetStatus();
    }
    QTreeWidgetItem* row = m_list->topLevelItem(taskIndex);
    if (!row)
        return;
    row->setText(3, Q(shell::ProgressStatusText(status.state, status.percent, status.files, status.bytes)));
    if (status.timesChanged) {
        row->setText(1, Q(shell::MonitorTimeText(status.lastRun)));
        row->setText(2, Q(shell::MonitorTimeText(status.nextRun)));
    }
}

void CZkBkMonitorDlg::OnTaskCount() {
    if (m_closed)
        return;
    const int n = m_context.services.ProjectManager() ? m_context.services.ProjectManager()->GetRunningCount() : 0;
    m_paneTasks->setText(n == 0 ? QStringLiteral("No tasks") : QString::asprintf("%d task(s)", n));
    m_paneTasks->repaint();
}

void CZkBkMonitorDlg::OnErrorCount() {
    if (m_closed)
        return;
    const int n = m_context.services.ErrorCounter() ? m_context.services.ErrorCounter()->Get() : -1;
    if (n == -1 || n == m_nLastErrorCount)
        return;
    m_nLastErrorCount = n;
    m_paneErrors->setText(n == 0 ? QStringLiteral("OK") : QString::asprintf("%d error(s)", n));
}

std::shared_ptr<CBkRunControl> CZkBkMonitorDlg::LookUpSelectedProject() {
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty() || !m_context.services.ProjectManager())
        return nullptr;
    const int index = m_list->indexOfTopLevelItem(selected.front());
    // A snapshot under the list lock; the box below opens with no lock held.
    const auto controls = m_context.services.ProjectManager()->GetRunControls();
    if (index < 0 || index >= static_cast<int>(controls.size())) {
        ShowBox(this, QMessageBox::Critical, QStringLiteral("Error"), QStringLiteral("Can't find project in list"));
        return nullptr;
    }
    return controls[index];
}

int CZkBkMonitorDlg::FindAgain(const std::shared_ptr<CBkRunControl>& control) {
    const auto controls = m_context.services.ProjectManager()->GetRunControls();
    const auto found = std::find(controls.begin(), controls.end(), control);
    if (found == controls.end()) {
        ShowBox(this, QMessageBox::Critical, QStringLiteral("Error"), QStringLiteral("Can't find project in list"));
        return -1;
    }
    return static_cast<int>(found - controls.begin());
}

bool CZkBkMonitorDlg::AskManualBackupType(CBkRunControl& control, CBkScheduleItem& item) {
    // The run control keeps its project alive, also if the project leaves the list meanwhile.
    CBkProject* project = control.GetProject();
    CLogFile* log = project->GetLogFile();
    const std::string kind = project->PrjType == projects::BackupType::Differential ? "DIFF" : "INC";
    const std::string question = "Select backup type (FULL / " + kind + ")";
    if (log) {
        log->AddLine(CLogFile::ProjectLine('N', project->GetName(), "Manual start"));
        log->AddLine(CLogFile::ProjectLine('N', project->GetName(), "Message Box - " + question));
        log->Flush();
    }
    CManualBackupDialog dialog(*project, this);
    gui::PlaceDialog(&dialog, this);
    if (dialog.exec() != QDialog::Accepted) {
        if (log) {
            log->AddLine(CLogFile::ProjectLine('W', project->GetName(), "User Answer - Cancel [" + question + "]"));
            log->Flush();
        }
        return false;
    }
    const bool full = dialog.Type() == 0;
    if (full)
        item.BackupType = projects::ScheduleBackup::Full;
    if (log) {
        const std::string answer = full ? std::string("FULL") : kind;
        log->AddLine(CLogFile::ProjectLine('N', project->GetName(), "User Answer - " + answer + " [" + question + "]"));
        log->Flush();
    }
    return true;
}

void CZkBkMonitorDlg::OnStartBackup() {
    // No lock is held while the user answers: runs, the run-control thread and the monitor thread go
    // on, and a quit ends the program. The project is looked up again before it starts.
    const std::shared_ptr<CBkRunControl> control = LookUpSelectedProject();
    if (!control)
        return;
    CBkScheduleItem item;
    item.Kind = projects::ScheduleKind::ManualStart;
    item.WaitKind = projects::ScheduleWait::None;
    item.BackupType = projects::ScheduleBackup::ProjectType;
    item.Id = 0;
    if (!control->IsRunning() && !AskManualBackupType(*control, item))
        return;
    if (FindAgain(control) < 0)
        return;
    control->Start(&item, ExecutionType::Manual);
}

QMessageBox::StandardButton CZkBkMonitorDlg::AskWhichProjectToRestore(const CBkProject& project) {
    QMessageBox* box = gui::MakeMessageBox(QMessageBox::Warning, QStringLiteral("Warning"),
                                           Q("Restore project '" + project.GetName() + "' [" + ProjectInBrackets(project) + "]"),
                                           QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
    const struct {
        QMessageBox::StandardButton button;
        const char* text;
        const char* tip;
    } named[] = {
        {QMessageBox::Yes, "Restaurar este proyecto", "Restaura este proyecto desde uno de sus archivos, que elegirá a continuación"},
        {QMessageBox::No, "Otro proyecto...", "Restaura cualquier proyecto desde el archivo ZIP que elija, no este"},
        {QMessageBox::Cancel, "Cancelar", "No restaura nada"},
    };
    for (const auto& name : named) {
        QAbstractButton* button = box->button(name.button);
        button->setText(QString::fromUtf8(name.text));
        button->setToolTip(QString::fromUtf8(name.tip));
    }
    const auto answer = static_cast<QMessageBox::StandardButton>(box->exec());
    delete box;
    return answer;
}

void CZkBkMonitorDlg::OnRestoreFromDisk() {
    // The question and the restore window open with no lock held; the window finds the project by
    // its name when it starts.
    restore::DiskReadRequest request;
    if (!m_list->selectedItems().isEmpty()) {
        const std::shared_ptr<CBkRunControl> control = LookUpSelectedProject();
        if (!control)
            return;
        const CBkProject* project = control->GetProject();
        switch (AskWhichProjectToRestore(*project)) {
        case QMessageBox::Yes:
            if (m_context.services.ArchiveIndex())
                request.group = m_context.services.ArchiveIndex()->GetProject(project->GetName(), true);
            break;
        case QMessageBox::No: break;  // any project, from the archive the person picks
        default: return;
        }
    }
    request.services = m_context.services;
    restore::OpenDiskRead(request, this);
    FillProjectList();
}

void CZkBkMonitorDlg::OnExtractFiles() {
    std::string folder;
    if (!m_list->selectedItems().isEmpty()) {
        const std::shared_ptr<CBkRunControl> control = LookUpSelectedProject();
        if (!control)
            return;
        folder = common::AddBackslash(control->GetProject()->GetTargetPath());
    }
    OpenZipBrowser(folder + "*.zip", m_context.services.SharedArchiveIndex(), this);
}

void CZkBkMonitorDlg::OnManageArchives() {
    // The manager needs nothing of the project list: it takes the index and the manager, which
    // live as long as the program, and holds no lock while it is open.
    CZkBkSaveToDiskDlg::Context context;
    context.services = m_context.services;
    context.restored = [monitor = QPointer<CZkBkMonitorDlg>(this)] {
        if (monitor)
            monitor->FillProjectList();
    };
    OpenArchiveManager(context, this);
}

void CZkBkMonitorDlg::OnPauseBackup() {
    if (const auto control = LookUpSelectedProject())
        control->Pause();
}

void CZkBkMonitorDlg::OnStopBackup() {
    // Stop asks the run to end and returns; the monitor thread reports the state once it has.
    if (const auto control = LookUpSelectedProject())
        control->Stop();
}

void CZkBkMonitorDlg::OnDeleteProject() {
    const std::shared_ptr<CBkRunControl> control = LookUpSelectedProject();
    if (!control)
        return;
    CBkProject* project = control->GetProject();
    if (gui::AskMessageBox(QMessageBox::Warning, QStringLiteral("Warning"),
                              Q("Delete project '" + project->GetName() + "' [" + ProjectInBrackets(*project) + "]"),
                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this) != QMessageBox::Yes)
        return;
    const int index = FindAgain(control);
    if (index < 0)
        return;
    switch (Commands().Delete(*control)) {
    case projects::DeleteOutcome::Running:
        ShowBox(this, QMessageBox::Critical, QStringLiteral("Error"), QStringLiteral("Can't delete running project"));
        return;
    case projects::DeleteOutcome::Failed:
        ShowBox(this, QMessageBox::Critical, QStringLiteral("Error"), QStringLiteral("Delete project failed"));
        return;
    case projects::DeleteOutcome::Deleted: break;
    }
    delete m_list->takeTopLevelItem(index);
    const int count = m_list->topLevelItemCount();
    if (count > 0) {
        QTreeWidgetItem* next = m_list->topLevelItem(std::min(index, count - 1));
        m_list->setCurrentItem(next);
        next->setSelected(true);
        m_list->scrollToItem(next);
    }
}

void CZkBkMonitorDlg::OnEditProject() {
    const std::shared_ptr<CBkRunControl> control = LookUpSelectedProject();
    if (!control)
        return;
    // The editor works on a copy, and no lock is held while it is open.
    const projects::ProjectCommands commands = Commands();
    const std::unique_ptr<CBkProject> copy = commands.Copy(*control);
    if (control->IsRunning())
        ShowBox(this, QMessageBox::Information, QStringLiteral("QuentoBackup"),
                QStringLiteral("Se está ejecutando un backup de este proyecto. El backup sigue con el proyecto tal "
                               "como empezó; los cambios valen desde el próximo backup."));
    // OK stores the copy first: a save that fails keeps the editor open, and the listed project
    // stays as the file on disk holds it. A project deleted meanwhile is not written, and the
    // editor closes: there is nothing left to edit, and the search for it below says so.
    if (!editor::EditProject(*copy, this, commands.CommitEdited(control)))
        return;
    const int index = FindAgain(control);
    if (index < 0)
        return;
    commands.ApplyEdited(*control, *copy);
    if (QTreeWidgetItem* row = m_list->topLevelItem(index)) {
        const CBkProject* project = control->GetProject();
        row->setText(0, Q(project->GetName()));
        ShowDescription(row, *project);
        m_list->setCurrentItem(row);
        row->setSelected(true);
        m_list->scrollToItem(row);
    }
}

projects::ProjectCommands CZkBkMonitorDlg::Commands() const {
    return projects::ProjectCommands(*m_context.services.ProjectManager(), m_context.services.Config());
}

bool CZkBkMonitorDlg::AskProjectName(const std::string& proposal, std::string& name) {
    CProjectNameDialog dialog(Q(proposal), this);
    gui::PlaceDialog(&dialog, this);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    name = dialog.Name().toStdString();
    return true;
}

bool CZkBkMonitorDlg::AskFreeName(const std::string& proposal, projects::NameTexts texts, std::string& name) {
    if (!AskProjectName(proposal, name))
        return false;
    const platform::Status free = Commands().CheckNameFree(name, texts);
    if (!free)
        ShowBox(this, QMessageBox::Warning, QStringLiteral("Warning"), Q(common::SpanishErrorText(free.GetError())));
    return free.Ok();
}

void CZkBkMonitorDlg::Register(std::unique_ptr<CBkProject> project) {
    // The row is added under the list lock, so that rows and the list stay in the same order.
    Commands().Register(std::move(project), [this](const CBkProject& listed) {
        auto* row = new QTreeWidgetItem(m_list);
        row->setText(0, Q(listed.GetName()));
        row->setIcon(0, shell::ProgramIcon());
        row->setText(4, Q(listed.Description));
        row->setText(3, QStringLiteral("No Activo"));
        m_list->setCurrentItem(row);
        row->setSelected(true);
        m_list->scrollToItem(row);
    });
}

void CZkBkMonitorDlg::OnNewProject() {
    if (!m_context.services.ProjectManager())
        return;
    const projects::ProjectCommands commands = Commands();
    // No lock is held while the user names the project and goes through the wizard.
    std::string name;
    if (!AskFreeName(commands.ProposeName(), projects::NameTexts::Spanish, name))
        return;
    const std::unique_ptr<CBkProject> start = commands.Create(name, projects::ProjectStart::Wizard);
    // The wizard builds the project from that start and hands it back on Finish, with the drives it
    // detected given to the live configuration under that configuration's lock; Cancel gives
    // nothing. Finish (or the editor's OK after it) stores the project, and stays open while that
    // fails.
    const projects::ProjectCommit store = commands.CommitNew(projects::NameTexts::Spanish);
    CZkBkConfig& config = m_context.services.ProjectManager()->GetConfiguration();
    editor::WizardResult result = editor::RunProjectWizard(*start, config, this, store);
    if (!result.project)
        return;
    std::unique_ptr<CBkProject> project = std::move(result.project);
    commands.TakeManagerConfig(*project);
    if (result.editAfter) {
        // The editor's Cancel keeps what the wizard made; the project is saved either way.
        CBkProject copy(*project);
        if (editor::EditProject(copy, this, store)) {
            *project = copy;
        } else if (const platform::Status stored = store(*project); !stored) {
            ShowBox(this, QMessageBox::Critical, QStringLiteral("Error"),
                    QStringLiteral("Error al guardar proyecto:\n") + Q(common::SpanishErrorText(stored.GetError())));
            return;
        }
    }
    Register(std::move(project));
    // The start command, as if chosen now: the new row is the selected one.
    if (result.startNow)
        QMetaObject::invokeMethod(this, [this] { FindCommand(kStart)->trigger(); }, Qt::QueuedConnection);
}

void CZkBkMonitorDlg::OnCopyProject() {
    const std::shared_ptr<CBkRunControl> control = LookUpSelectedProject();
    if (!control)
        return;
    const projects::ProjectCommands commands = Commands();
    const std::string proposal = commands.ProposeName();
    std::unique_ptr<CBkProject> copy = commands.Copy(*control);
    // A damaged project is refused before its copy is named: the copy would take the damage too.
    if (editor::RefuseDamagedProject(*copy, this))
        return;
    // No lock is held while the user names the copy and edits it.
    std::string name;
    if (!AskFreeName(proposal, projects::NameTexts::English, name))
        return;
    commands.Rename(*copy, name);
    if (!editor::EditProject(*copy, this, commands.CommitNew(projects::NameTexts::English)))
        return;
    Register(std::move(copy));
}

void CZkBkMonitorDlg::OnExitAndStopService() { RouteToMain(kAppExit); }

QMenu* CZkBkMonitorDlg::BuildContextMenu() {
    bool selected = false;
    if (m_context.services.ProjectManager()) {
        std::lock_guard lock(m_context.services.ProjectManager()->GetListLock());
        const QList<QTreeWidgetItem*> rows = m_list->selectedItems();
        const int index = rows.isEmpty() ? -1 : m_list->indexOfTopLevelItem(rows.front());
        selected = index >= 0 && index < static_cast<int>(m_context.services.ProjectManager()->GetRunControls().size());
    }
    auto* menu = new QMenu(QStringLiteral("LISTA del Proyecto"), this);
    const struct {
        int command;
        const char* text;
    } items[] = {
        {kStart, "Iniciar Backup\tF5"}, {kPause, "P&ausar\tF2"}, {kStop, "Detener\tCtrl+F2"}, {0, nullptr},
        {kRestore, "Restaurar desde el Disco\tCtrl+F7"}, {kExtract, "Extraer archivos"}, {0, nullptr},
        {kEdit, "&Editar Propiedades\tAlt+Enter"}, {0, nullptr},
        {kCopy, "Copiar perfil a...\tAlt+C"}, {kDelete, "Eliminar\tDel"},
    };
    for (const auto& item : items) {
        if (!item.command) {
            menu->addSeparator();
            continue;
        }
        QAction* command = FindCommand(item.command);
        QAction* action = menu->addAction(QString::fromUtf8(item.text));
        gui::SetControlId(action, item.command);
        const bool needsProject = item.command != kRestore && item.command != kExtract;
        action->setEnabled(command->isEnabled() && (selected || !needsProject));
        connect(action, &QAction::triggered, command, &QAction::trigger);
    }
    return menu;
}

void CZkBkMonitorDlg::OnProjectListRClick(const QPoint& pos) {
    QMenu* menu = BuildContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(m_list->viewport()->mapToGlobal(pos));
}

bool CZkBkMonitorDlg::event(QEvent* event) {
    // What a command does, while the pointer is on its menu item or button.
    if (event->type() == QEvent::StatusTip) {
        m_statusBar->showMessage(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return CToolTipDialog::event(event);
}

bool CZkBkMonitorDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_paneErrors && event->type() == QEvent::MouseButtonDblClick &&
        m_paneErrors->text() != QStringLiteral("OK"))
        RouteToMain(kBackupLog);
    return CToolTipDialog::eventFilter(watched, event);
}

void CZkBkMonitorDlg::keyPressEvent(QKeyEvent* event) {
    // Escape does not close the monitor, and Enter presses no default button here.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    CToolTipDialog::keyPressEvent(event);
}

void CZkBkMonitorDlg::closeEvent(QCloseEvent* event) {
    if (m_closed) {
        event->accept();
        return;
    }
    m_closed = true;
    StopMonitorThread();
    if (!isMinimized()) {
        gui::SaveWindowPlacement(this, gui::GetAppSettings(), "BkMonitor");
        gui::SaveListColumns(m_list, gui::GetAppSettings(), "BkMonitor_PrjList");
    }
    event->accept();
    if (m_context.closed)
        m_context.closed();
    deleteLater();
}
