/*
 * Lets the user choose an archive, a destination and options, then runs the restore on its own
 * thread and shows its progress and its end. StartRun gathers the choices into a request and hands
 * it to a run that owns its data and may outlive the window. The run reports back through
 * ShowStatus, ShowBars and OnThreadFinished, each report carrying the run's number. Reports whose
 * number is not m_runNumber are dropped, which is how a run that was given up goes unheard. A stop
 * is only a request: the window waits for the run's end or for m_stopBound, whichever comes first.
 */
#include "restore/diskwindow/CZkBkDiskRead.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <mutex>

#include "common/CLogFile.h"
#include "common/FormatText.h"
#include "common/PathText.h"
#include "gui/discs/DriveFields.h"
#include "gui/widgets/ControlId.h"
#include "gui/widgets/FileDialogFilter.h"
#include "gui/widgets/HelpPages.h"
#include "gui/widgets/MessageBox.h"
#include "gui/widgets/WindowLayout.h"
#include "projects/archives/CBkArchiveIndex.h"
#include "projects/archives/CBkArchiveRecord.h"
#include "projects/config/CZkBkConfig.h"
#include "engine/restore/RestoreReport.h"
#include "restore/diskwindow/CZkBkRestoreOptionsDlg.h"
#include "restore/dialogs/WindowPrompter.h"
#include "restore/diskwindow/RestoreDestination.h"
#include "restore/diskwindow/DiskReadRun.h"
#include "restore/diskwindow/RestoreSource.h"

namespace {

// The program's strings are taken as UTF-8, which is how fromStdString reads them.
QString Q(const std::string& text) { return QString::fromStdString(text); }

// The caption of the window's own boxes: what the window does.
constexpr const char* kBoxCaption = "Restauración";

// The window is the field's parent and deletes it, so callers keep a plain pointer.
QLineEdit* ReadOnlyField(QWidget* window, int id) {
    auto* field = new QLineEdit(window);
    field->setReadOnly(true);
    gui::SetControlId(field, id);
    return field;
}

}  // namespace

CZkBkDiskRead::CZkBkDiskRead(const restore::DiskReadRequest& request, QWidget* parent)
    : QDialog(parent),
      m_request(request),
      m_builder({request.services.ProjectManager(), request.services.Config(), request.services.ArchiveIndex(),
                 request.archive, request.group}) {
    setWindowIcon(QApplication::windowIcon());
    // Modal to the window it was opened from only: the tray, the monitor and the program's other
    // windows stay at hand while it restores.
    if (parent)
        setWindowModality(Qt::WindowModal);
    // Has to come first, because the calls after it write into the widgets it makes.
    BuildControls();
    ShowDriveInfo();
    m_source->setText(Q(m_builder.SourcePath()));
    // Ticked from the start. In backup folder mode EnableControls keeps the box disabled, so it
    // stays ticked and the run is always told to use local copies.
    m_localCopies->setChecked(true);
    EnableControls(true);
    ShowArchiveNames();

    // Started by StopRun and stopped by OnThreadFinished. Being single shot, it gives a run up at
    // most once for each stop.
    m_stopBound = new QTimer(this);
    m_stopBound->setSingleShot(true);
    connect(m_stopBound, &QTimer::timeout, this, &CZkBkDiskRead::OnStopBoundPassed);
    gui::PlaceDialog(this, parent);
    // The archive of modes 1 and 2 is asked for as soon as the window is up.
    if (m_builder.Mode() != engine::RestoreMode::BackupFolder)
        QMetaObject::invokeMethod(this, [this] { OnChooseArchive(false); }, Qt::QueuedConnection);
}

CZkBkDiskRead::~CZkBkDiskRead() {
    // A window that goes while its run works (its owner went): the run is asked to stop, and the
    // program's end waits for it with the runs (ProgramCore::StopRuns), which logs one left.
    if (m_run.IsValid() && !m_run.IsFinished())
        m_run.RequestCancel();
}

// Makes the widgets, connects them and lays them out. Everything has the window as its parent, so
// Qt deletes it with the window and the destructor has no widgets to free.
void CZkBkDiskRead::BuildControls() {
    m_picture = new QLabel(this);
    m_picture->setFixedSize(16, 16);
    m_drive = ReadOnlyField(this, 1086);
    m_type = ReadOnlyField(this, 1081);
    m_size = ReadOnlyField(this, 1082);
    m_source = ReadOnlyField(this, 1231);
    m_source->setMinimumWidth(300);
    m_browse = new QPushButton(QStringLiteral("..."), this);
    m_browse->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    gui::SetControlId(m_browse, 1232);
    m_archives = new QPlainTextEdit(this);
    m_archives->setReadOnly(true);
    m_archives->setFixedHeight(m_archives->fontMetrics().lineSpacing() * 3 + 12);
    gui::SetControlId(m_archives, 1204);
    m_localCopies = new QCheckBox(QStringLiteral("Habilitar copia de archivos en HDD"), this);
    gui::SetControlId(m_localCopies, 1233);
    m_destination = new RestoreDestinationBox(this);
    // The options about files already there, also at hand beside where the files go.
    connect(m_destination->OnlyModifiedCheck(), &QCheckBox::toggled, this,
            [this](bool on) { m_options.bOnlyModified = on; });
    connect(m_destination->AskFirstCheck(), &QCheckBox::toggled, this,
            [this](bool on) { m_options.bAskOnHddSave = on; });
    // Called after the connections, so setting the boxes also runs their handlers; these write
    // back the values just read from m_options, and nothing changes.
    ShowReplaceOptions();
    m_status = new QLabel(this);
    m_status->setMinimumHeight(m_status->fontMetrics().lineSpacing());
    m_status->setMinimumWidth(420);
    gui::SetControlId(m_status, 1203);
    m_itemBar = new QProgressBar(this);
    m_overallBar = new QProgressBar(this);
    for (QProgressBar* bar : {m_itemBar, m_overallBar}) {
        // Both bars count in thousandths, as ShowBars receives them.
        bar->setRange(0, 1000);
        bar->setTextVisible(false);
    }
    gui::SetControlId(m_itemBar, 1238);
    gui::SetControlId(m_overallBar, 1239);
    m_start = new QPushButton(QStringLiteral("Iniciar"), this);
    gui::SetControlId(m_start, 1137);
    m_optionsButton = new QPushButton(QStringLiteral("Opciones"), this);
    gui::SetControlId(m_optionsButton, 1236);
    // Enter opens the options rather than starting a restore, unless another button has the focus.
    m_optionsButton->setDefault(true);
    m_optionsButton->setToolTip(QStringLiteral("Elegir qué se restaura: los archivos, la configuración o el estado del proyecto"));
    m_cancel = new QPushButton(QStringLiteral("Cancelar"), this);
    gui::SetControlId(m_cancel, 2);
    m_cancel->setToolTip(QStringLiteral("Cerrar la ventana sin restaurar nada"));
    connect(m_start, &QPushButton::clicked, this, &CZkBkDiskRead::OnStartStop);
    connect(m_optionsButton, &QPushButton::clicked, this, &CZkBkDiskRead::OnOptions);
    connect(m_browse, &QPushButton::clicked, this, [this] { OnChooseArchive(true); });
    // Leads to the window's own reject, the same path as Escape and the title bar's close, so a
    // running restore is handled in one place.
    connect(m_cancel, &QPushButton::clicked, this, &CZkBkDiskRead::reject);

    auto* grid = new QGridLayout;
    grid->addWidget(m_picture, 0, 0, Qt::AlignCenter);
    grid->addWidget(new QLabel(QStringLiteral("Unidad"), this), 0, 1);
    grid->addWidget(m_drive, 0, 2, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Tipo"), this), 1, 1);
    grid->addWidget(m_type, 1, 2);
    grid->addWidget(new QLabel(QString::fromUtf8("Tamaño"), this), 1, 3);
    grid->addWidget(m_size, 1, 4, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Ruta de Archivo"), this), 2, 1);
    grid->addWidget(m_source, 2, 2, 1, 3);
    grid->addWidget(m_browse, 2, 5);
    grid->addWidget(new QLabel(QStringLiteral("Archivo"), this), 3, 1, Qt::AlignTop);
    grid->addWidget(m_archives, 3, 2, 1, 4);
    grid->addWidget(m_localCopies, 4, 2, 1, 4);
    grid->setColumnStretch(2, 1);
    grid->setColumnStretch(4, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_start);
    buttons->addWidget(m_optionsButton);
    buttons->addWidget(m_cancel);
    buttons->addWidget(gui::AddWindowHelp(this, gui::kHelpRestore));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(m_destination);
    layout->addWidget(m_status);
    layout->addWidget(m_itemBar);
    layout->addWidget(m_overallBar);
    layout->addLayout(buttons);
}

// Describes the builder's present target, and so is called again each time TakeArchive has
// accepted an archive.
void CZkBkDiskRead::ShowDriveInfo() {
    const restore::SourceDrive shown = restore::DescribeSource(m_builder.Target());
    m_drive->setText(Q(shown.driveText));
    m_type->setText(Q(shown.typeName));
    m_size->setText(Q(shown.sizeText));
    m_picture->setPixmap(DriveTypeIcon(shown.imageIndex, this).pixmap(16, 16));
    m_picture->setProperty("imageIndex", shown.imageIndex);
    // the title tells where the archives come from, as the fields do
    setWindowTitle(Q(restore::RestoreWindowTitle(m_builder.Mode(), m_builder.ProjectName(), m_builder.Target(), shown)));
}

// Shows the chosen archive's name, or clears the field while none has been chosen.
void CZkBkDiskRead::ShowArchiveNames() {
    QStringList names;
    if (m_builder.Archive())
        names << Q(m_builder.Archive()->GetName());
    m_archives->setPlainText(names.join(QLatin1Char('\n')));
}

void CZkBkDiskRead::OnOptions() {
    CZkBkRestoreOptionsDlg dialog(m_options, this);
    if (dialog.exec() == QDialog::Accepted) {
        m_options = dialog.Options();
        // The two boxes beside the destination mirror options that the dialog can also change, so
        // they are brought back in step with m_options.
        ShowReplaceOptions();
    }
}

void CZkBkDiskRead::ShowReplaceOptions() {
    m_destination->OnlyModifiedCheck()->setChecked(m_options.bOnlyModified);
    m_destination->AskFirstCheck()->setChecked(m_options.bAskOnHddSave);
    // Without the files restored they have nothing to act on, as in the options dialog.
    m_destination->OnlyModifiedCheck()->setEnabled(m_options.bRestoreFiles);
    m_destination->AskFirstCheck()->setEnabled(m_options.bRestoreFiles);
}

// The builder decides whether the file suits the mode. On false the fields still show the previous
// choice, and the caller tells the user.
bool CZkBkDiskRead::TakeArchive(const std::string& path) {
    if (!m_builder.TakeArchive(path))
        return false;
    m_source->setText(Q(m_builder.SourcePath()));
    ShowArchiveNames();
    ShowDriveInfo();
    update();
    return true;
}

// fromButton tells the two uses apart: the dialog opened with the window and the one opened by the
// browse button. Nothing can be chosen in backup folder mode, where the archive comes with the
// request, nor during a run.
void CZkBkDiskRead::OnChooseArchive(bool fromButton) {
    if (m_builder.Mode() == engine::RestoreMode::BackupFolder || IsRunning())
        return;
    const bool oneProject = m_builder.Mode() == engine::RestoreMode::RemovableProject;
    const std::string& projectName = m_builder.ProjectName();
    // The name may hold blanks and any other letter: the filter is made safe, and the choice is
    // held to the exact pattern by TakeArchive.
    const QString filter =
        oneProject ? gui::FileDialogFilter(Q(common::FormatText("Project [%s] Archive Files", projectName.c_str())),
                                           Q(m_builder.NamePattern()))
                   : QStringLiteral("Archive Files (*.zip)");
    std::string folder = m_builder.SourcePath();
    // No drive to start from (none configured, or not there): the backup folder, where the
    // program's archives are.
    if (folder.empty() || !QFileInfo(Q(folder)).isDir())
        folder = BackupFolder();
    std::string name;
    // An archive already chosen takes precedence over the start folder found above, and the dialog
    // opens with it selected.
    if (const std::shared_ptr<CBkArchiveRecord>& chosen = m_builder.Archive()) {
        folder = chosen->GetFolder();
        name = chosen->GetName();
    }
    // Repeats until an archive is accepted or the dialog is cancelled.
    for (;;) {
        QFileDialog dialog(this, QString(), Q(folder));
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setDefaultSuffix(QStringLiteral("zip"));
        dialog.setNameFilter(filter);
        if (!name.empty())
            dialog.selectFile(Q(name));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
            // Without an archive the window has nothing to restore, so cancelling the first dialog
            // closes it. From the button, the earlier state simply stays.
            if (!fromButton)
                done(QDialog::Rejected);
            return;
        }
        const std::string path = dialog.selectedFiles().front().toStdString();
        if (TakeArchive(path))
            return;
        gui::AskMessageBox(QMessageBox::Warning, QStringLiteral("Warning"), QStringLiteral("It's not correct archive filename!"),
                           QMessageBox::Ok, this);
        // The next try starts where the refused file was, with no name selected so that the same
        // file is not offered again.
        folder = common::GetFileDir(path);
        name.clear();
    }
}

// Prefers the archive index's folder and falls back to the configuration's; empty when neither is
// there.
std::string CZkBkDiskRead::BackupFolder() const {
    if (const CBkArchiveIndex* index = m_request.services.ArchiveIndex(); index && !index->GetFolder().empty())
        return index->GetFolder();
    if (const CZkBkConfig* config = m_request.services.Config()) {
        // The text is copied into the return value while the lock is still held, so the caller
        // never reads the shared setting itself.
        std::lock_guard lock(config->GetLock());
        return config->BackupFolder;
    }
    return {};
}

// One button serves both purposes. Stopping here passes false, so the window stays open once the
// run has ended, unlike a stop through reject.
void CZkBkDiskRead::OnStartStop() {
    if (IsRunning())
        StopRun(false);
    else
        StartRun();
}

void CZkBkDiskRead::StartRun() {
    m_options.bUseLocalCopies = m_localCopies->isChecked();
    std::string destination;
    // Checked before a run exists, so a destination that can't be used costs only a message and
    // leaves the controls as they were.
    if (QString problem; !m_destination->Destination(destination, problem)) {
        gui::AskMessageBox(QMessageBox::Warning, QString::fromUtf8(kBoxCaption), problem, QMessageBox::Ok, this);
        return;
    }
    engine::RestoreRequest request = m_builder.Request();
    request.destination = destination;
    request.options = m_options;
    request.prompter = std::make_shared<restore::WindowPrompter>(this);
    // The number is raised before the run gets it, so each run has its own and late reports from
    // an earlier one no longer match.
    auto* run = new platform::FinalThread<restore::DiskReadRun>(m_request.services.ProjectManager(), m_request.services.ArchiveIndex(), std::move(request),
                                                                 this, ++m_runNumber);
    // The run owns what it uses and deletes itself at its end, so that it may outlive this window.
    run->SetAutoDelete(true);
    if (!run->Create()) {
        // Deletion at the run's end needs a thread that ran. This one was never created, so it is
        // deleted by hand.
        delete run;
        gui::AskMessageBox(QMessageBox::Critical, QString::fromUtf8(kBoxCaption), QString::fromUtf8("No se puede iniciar la restauración: el sistema no pudo crear su hilo de trabajo"),
                           QMessageBox::Ok, this);
        return;
    }
    // From here on the window uses the handle alone: after Resume the run may end and delete
    // itself at any moment, and the run pointer with it.
    m_run = run->Handle();
    // the program's exit stops it with the runs, and keeps what it uses while it works
    m_request.services.TrackRestore(m_run);
    m_closing = false;
    EnableControls(false);
    // Resumed last, so that the run's first report finds m_run set, the run tracked and the
    // controls already switched.
    m_run.Resume();
}

// Asks the run to stop and returns at once; OnThreadFinished or OnStopBoundPassed completes the
// stop.
void CZkBkDiskRead::StopRun(bool closing) {
    // Once closing has been asked for it stays so: a later StopRun(false) does not take it back.
    // StartRun resets it for the next run.
    m_closing = m_closing || closing;
    m_run.RequestCancel();
    m_start->setEnabled(false);  // until the run has stopped
    // A second request does not restart the timer, so repeated clicks or closes can't lengthen the
    // wait.
    if (!m_stopBound->isActive())
        m_stopBound->start(kStopBound);
}

// Gives up waiting for a run that has not reported its end in time. The thread is not killed: it
// owns what it uses and finishes by itself, while the window closes or becomes ready for another
// restore.
void CZkBkDiskRead::OnStopBoundPassed() {
    if (!IsRunning())
        return;
    // A run that has finished but whose end report has not arrived yet is let go without a note,
    // as nothing is left working.
    if (!m_run.IsFinished())
        NoteRunLeft();
    m_run = {};
    ++m_runNumber;  // whatever that run still says goes unheard
    if (m_closing)
        QDialog::done(QDialog::Rejected);
    else
        ShowIdle();
}

void CZkBkDiskRead::NoteRunLeft() {
    // kStopBound counts milliseconds and the text gives whole seconds, so a bound of 5000 would
    // read as 5 s.
    const std::string text = common::FormatText("La restauración no se detuvo en %d s; se deja que termine por su cuenta",
                                                static_cast<int>(kStopBound.count() / 1000));
    if (m_request.services.BackupLog()) {
        m_request.services.BackupLog()->AddLine(CLogFile::ProjectLine('W', m_builder.ProjectName(), text));
        // Flushed at once, so that the line is in the log even if the program ends soon after.
        // Without a log the text goes to stderr.
        m_request.services.BackupLog()->Flush();
    } else {
        std::fprintf(stderr, "QuentoBackup: %s\n", text.c_str());
    }
}

void CZkBkDiskRead::ShowStatus(int run, const QString& text) {
    // Both tests are needed: the number rules out an earlier run, and IsRunning a late text that
    // would overwrite the status after this run has ended.
    if (run == m_runNumber && IsRunning())
        m_status->setText(text);
}

void CZkBkDiskRead::ShowBars(int run, int stepPerMille, int overallPerMille) {
    if (run != m_runNumber || !IsRunning())
        return;
    m_itemBar->setValue(stepPerMille);
    m_overallBar->setValue(overallPerMille);
}

// Takes the run's end exactly once, since m_run is emptied here and a repeated report then fails
// the first test. A cancelled run returns the window to idle; any other end closes it with the
// run's end value.
void CZkBkDiskRead::OnThreadFinished(const restore::DiskReadEnd& end) {
    if (end.run != m_runNumber || !IsRunning())
        return;
    // Left running, the timer could expire during the next restore started from this window and
    // give that one up.
    m_stopBound->stop();
    m_run = {};
    // Gathered over all runs of this window, each group once: a cancelled run may have touched
    // some before the user starts another.
    for (const auto& group : end.touchedGroups) {
        if (std::find(m_touchedGroups.begin(), m_touchedGroups.end(), group) == m_touchedGroups.end())
            m_touchedGroups.push_back(group);
    }
    const bool cancelled = end.result == CZkBkDiskReadThread::kResultCancelled;
    if (m_closing) {
        // The user has already asked to close, so no end box is shown. A run that completed before
        // it noticed the stop still returns its own end value.
        QDialog::done(cancelled ? QDialog::Rejected : end.endValue);
        return;
    }
    if (!cancelled) {
        // the worker's last status calls the restore complete; under an error box it is not
        if (end.errors)
            m_status->setText(QStringLiteral("Restauración terminada con errores"));
        // The end box runs its own event loop, in which the window can be deleted. The pointer
        // then reads null and no member may be touched any more.
        const QPointer<CZkBkDiskRead> self(this);
        ShowEndBox(end);
        if (!self)
            return;
    }
    if (cancelled)
        ShowIdle();
    else
        QDialog::done(end.endValue);
}

void CZkBkDiskRead::ShowEndBox(const restore::DiskReadEnd& end) {
    const bool failed = end.result != CZkBkDiskReadThread::kResultOk;
    // A failed run takes precedence over errors: the second text is for a run that reached its end
    // with some files not restored.
    const QString text = failed       ? QStringLiteral("La restauración ha fallado.")
                         : end.errors ? QStringLiteral("Restauración terminada con errores.")
                                      : QStringLiteral("Restauración terminada.");
    QPointer<QMessageBox> box = gui::MakeMessageBox(end.errors ? QMessageBox::Critical : QMessageBox::Information,
                                                    QString::fromUtf8(kBoxCaption), text, QMessageBox::Ok, this);
    // the failure and what else the end says, then the counts
    QStringList informative;
    for (const std::string& note : end.notes)
        informative << Q(note);
    informative << Q(engine::CountsText(end.counts) + ".");
    box->setInformativeText(informative.join(QStringLiteral("\n\n")));
    // The list of files goes into the box's expandable details, one to a line, and is left out
    // when there is none.
    if (!end.failed.empty()) {
        QStringList lines;
        for (const std::string& line : end.failed)
            lines << Q(line);
        box->setDetailedText(lines.join(QLatin1Char('\n')));
    }
    box->exec();
    delete box;  // null when it went with the window
}

// Escape and the title bar's close also arrive here. During a run the window does not close yet:
// the stop is marked as closing, and the window goes when the run has ended or the time allowed
// has passed.
void CZkBkDiskRead::reject() {
    if (IsRunning())
        StopRun(true);
    else
        QDialog::reject();
}

// Switches between idle and running. While a run works, the start button is the one control here
// left on, as the stop button.
void CZkBkDiskRead::EnableControls(bool idle) {
    m_start->setText(idle ? QStringLiteral("Iniciar") : QStringLiteral("Detener"));
    m_start->setToolTip(idle ? QStringLiteral("Empezar a restaurar desde el archivo elegido")
                             : QStringLiteral("Detener la restauración; la ventana sigue abierta"));
    // StopRun disables this button, so it has to be enabled again whichever way the state changes.
    m_start->setEnabled(true);
    m_optionsButton->setEnabled(idle);
    m_destination->setEnabled(idle);
    m_cancel->setEnabled(idle);
    // In backup folder mode the archive is already set by the request, so browsing and the choice
    // of local copies stay off even when idle.
    const bool picked = m_builder.Mode() != engine::RestoreMode::BackupFolder;
    m_browse->setEnabled(idle && picked);
    m_localCopies->setEnabled(idle && picked);
}

// Makes the window ready for another start after a run was cancelled or given up; the archive,
// destination and options stay as chosen.
void CZkBkDiskRead::ShowIdle() {
    EnableControls(true);
    m_status->clear();
    m_itemBar->setValue(0);
    m_overallBar->setValue(0);
}
