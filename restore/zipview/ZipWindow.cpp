/*
 * Runs an archive window, viewer or browser: its list, menus, toolbar, status panes and the
 * commands on the archive's rows. A command gathers what it needs, hands a job to RunJob, which
 * runs it behind a progress dialog, and then reports the result. The record is shared with the
 * job, and m_recordBusy marks the time it belongs to the job; opening, extracting, viewing,
 * testing and closing check it first. A cancelled job may outlast its dialog, and WaitForLeftJob
 * then greys the window until it ends. Folders made for viewing are remembered and removed when
 * the window closes.
 */
#include "restore/zipview/ZipWindow.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <utility>

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>

#include "common/CIniFile.h"
#include "common/FormatText.h"
#include "common/SizeDateText.h"
#include "common/SpanishErrors.h"
#include "gui/widgets/ControlId.h"
#include "gui/widgets/CutCellTips.h"
#include "gui/widgets/HelpPages.h"
#include "gui/widgets/MessageBox.h"
#include "gui/widgets/ShellWrappers.h"
#include "gui/widgets/WindowLayout.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Places.h"
#include "projects/catalogue/CBkProjectFileList.h"
#include "restore/zipview/CZkBkZipExtractDlg.h"
#include "restore/zipview/CZkBkZipInfoDialogs.h"
#include "restore/zipview/OpenRefusal.h"
#include "restore/zipview/ZipProgressDialog.h"
#include "restore/zipview/ZipRecordList.h"
#include "restore/zipview/ZipRecordModel.h"
#include "restore/zipview/ZipRowSelection.h"
#include "engine/archives/ZipEntryAccess.h"
#include "engine/archives/ZipExtractJob.h"
#include "engine/archives/ZipTestJob.h"
#include "engine/archives/ZipViewJob.h"

namespace restore {
namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

constexpr const char* kProgramTitle = "QuentoBackup";

struct SortCommand {
    int id;
    const char* text;
    engine::ZipSortKey key;
};
// The ids become keys of m_actions and m_sortCommands, so they must differ from each other and
// from the kCmd ids: AddAction puts a later action in the place of an earlier one with the same
// id.
const SortCommand kSortCommands[] = {
    {32846, "por Nombre", engine::ZipSortKey::Name},      {32845, "por Tipo", engine::ZipSortKey::Type},
    {32849, "por Ruta", engine::ZipSortKey::Path},        {32844, "por Fecha", engine::ZipSortKey::Date},
    {32843, "por Tamaño", engine::ZipSortKey::Size},      {32841, "por Tamaño Comprimido", engine::ZipSortKey::Compressed},
    {32850, "por CRC", engine::ZipSortKey::Crc},          {32855, "por Atributo", engine::ZipSortKey::Attributes},
};

// One opener for all windows. It is empty until SetDesktopOpener is called, and while it is empty
// OpenOnDesktop uses gui::OpenWithDesktop.
ZipWindow::DesktopOpener& Opener() {
    static ZipWindow::DesktopOpener opener;
    return opener;
}

// Shared by all windows and read when RunJob makes its dialog, so a new bound counts from the next
// job.
std::chrono::milliseconds& StopBound() {
    static std::chrono::milliseconds bound = ZipProgressDialog::kStopBound;
    return bound;
}

bool OpenOnDesktop(const std::string& file) { return Opener() ? Opener()(file) : gui::OpenWithDesktop(file); }

}  // namespace

void ZipWindow::SetDesktopOpener(DesktopOpener opener) { Opener() = std::move(opener); }

void ZipWindow::SetStopBound(std::chrono::milliseconds bound) { StopBound() = bound; }

// m_record is a reference to the object m_sharedRecord points to, and the model is built on that
// same reference. So m_sharedRecord must go on pointing to this one object as long as the window
// lives; OpenZip has it take over new contents instead of putting another record in its place. The
// menus are built before the toolbar, which looks up their actions.
ZipWindow::ZipWindow(engine::ZipWindowKind kind, const Texts& texts, QWidget* owner,
                     std::shared_ptr<CBkArchiveIndex> archiveIndex)
    : QMainWindow(owner, Qt::Window),
      m_sharedRecord(std::make_shared<engine::ZipWorkerRecord>(kind, platform::ProgramTempFolder(), std::move(archiveIndex))),
      m_record(*m_sharedRecord),
      m_sort(kind == engine::ZipWindowKind::Browser),
      m_texts(texts),
      m_prompts(std::make_shared<QtZipPrompts>(this)) {
    setWindowTitle(QString::fromUtf8(texts.windowName));
    setWindowIcon(QApplication::windowIcon());
    setMinimumSize(350, 250);

    m_model = new ZipRecordModel(m_record, kind == engine::ZipWindowKind::Browser, this);
    m_list = new ZipRecordList(m_model, this);
    gui::SetControlId(m_list, 1104);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setShowGrid(false);
    m_list->setWordWrap(false);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->verticalHeader()->hide();
    m_list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // One fixed height for all rows, the font's height plus 4 pixels: a font 17 pixels high gives
    // rows of 21.
    m_list->verticalHeader()->setDefaultSectionSize(m_list->fontMetrics().height() + 4);
    m_list->horizontalHeader()->setSectionsMovable(true);
    m_list->horizontalHeader()->setHighlightSections(false);
    m_list->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The default widths go in first, so that the columns LoadLayout restores later take
    // precedence.
    for (int c = 0; c < m_model->columnCount(); ++c) m_list->setColumnWidth(c, ZipRecordModel::DefaultWidth(c));
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    gui::ShowCutCellsInToolTips(m_list);
    setCentralWidget(m_list);
    connect(m_list->horizontalHeader(), &QHeaderView::sectionClicked, this, &ZipWindow::OnHeaderClicked);
    connect(m_list, &QWidget::customContextMenuRequested, this, &ZipWindow::ShowContextMenu);
    // The signal tells only that the choice changed, so the pane reads the count and the bytes
    // afresh each time.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, &ZipWindow::UpdateSelection);
    connect(m_list, &QAbstractItemView::doubleClicked, this, &ZipWindow::OnView);

    m_selectionPane = new QLabel(this);
    m_totalsPane = new QLabel(this);
    gui::SetControlId(m_selectionPane, 119);
    gui::SetControlId(m_totalsPane, 120);
    statusBar()->addWidget(m_selectionPane, 1);
    statusBar()->addWidget(m_totalsPane, 1);

    BuildMenus();
    BuildToolbar();
    LoadLayout();
    UpdateTotals();
    UpdateSelection();
}

// After a close the list of folders is already empty; this covers a window destroyed without a
// close event.
ZipWindow::~ZipWindow() { RemoveViewFolders(); }

// Makes a command and enters it in m_actions, where the menus, the toolbar and the greying in
// WaitForLeftJob find it. It is also added to the window itself, so that its shortcut works
// without an entry in the menu bar: kCmdOpenFile with Alt+O appears only in the context menu.
QAction* ZipWindow::AddAction(int id, const QString& text, const QKeySequence& keys) {
    auto* action = new QAction(text, this);
    gui::SetControlId(action, id);
    if (!keys.isEmpty()) {
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WindowShortcut);
    }
    m_actions[id] = action;
    addAction(action);
    return action;
}

// Null for an id that AddAction has not entered. The menu and toolbar code uses the result
// unchecked, so a command must be added before it is asked for there.
QAction* ZipWindow::Action(int id) const {
    const auto found = m_actions.find(id);
    return found == m_actions.end() ? nullptr : found->second;
}

// Creates the commands first and then hangs them in the menus, which fetch them by id. The sort
// commands, kCmdUnsorted and kCmdOpenFile get no place in the menu bar; BuildContextMenu shows
// them.
void ZipWindow::BuildMenus() {
    const bool browser = m_record.kind == engine::ZipWindowKind::Browser;
    connect(AddAction(kCmdOpenArchive, QStringLiteral("&Abrir"), QKeySequence(Qt::CTRL | Qt::Key_O)),
            &QAction::triggered, this, &ZipWindow::OnFileOpen);
    connect(AddAction(kCmdCloseArchive, QStringLiteral("&Cerrar")), &QAction::triggered, this, &ZipWindow::CloseZipFile);
    connect(AddAction(kCmdExit, QStringLiteral("Salir"), QKeySequence(Qt::ALT | Qt::Key_F4)), &QAction::triggered, this,
            &QWidget::close);
    connect(AddAction(kCmdView, QStringLiteral("&Ver"), QKeySequence(Qt::ALT | Qt::Key_V)), &QAction::triggered, this,
            &ZipWindow::OnView);
    connect(AddAction(kCmdExtract, QStringLiteral("&Extraer"), QKeySequence(Qt::ALT | Qt::Key_E)), &QAction::triggered,
            this, &ZipWindow::OnExtract);
    connect(AddAction(kCmdArchiveInfo,
                      browser ? QStringLiteral("Información de Archivo") : QStringLiteral("Información del Archivo"),
                      QKeySequence(Qt::ALT | Qt::Key_I)),
            &QAction::triggered, this, &ZipWindow::OnArchiveInfo);
    connect(AddAction(kCmdSelectAll, QStringLiteral("Seleccionar Todo"), QKeySequence(Qt::CTRL | Qt::Key_A)),
            &QAction::triggered, this, &ZipWindow::SelectAll);
    connect(AddAction(kCmdInvertSelection, QStringLiteral("Invertir Selección")), &QAction::triggered, this,
            &ZipWindow::InvertSelection);
    connect(AddAction(kCmdTest, QStringLiteral("&Test"), QKeySequence(Qt::ALT | Qt::Key_T)), &QAction::triggered, this,
            &ZipWindow::OnTest);
    connect(AddAction(kCmdProperties, QStringLiteral("&Propiedades"), QKeySequence(Qt::ALT | Qt::Key_Return)),
            &QAction::triggered, this, &ZipWindow::OnProperties);
    connect(AddAction(kCmdHelp, QStringLiteral("&Ayuda"), QKeySequence(Qt::Key_F1)), &QAction::triggered, this,
            [this] { gui::ShowHelp(m_texts.helpContext, this); });
    connect(AddAction(kCmdOpenFile, QStringLiteral("&Abrir"), QKeySequence(Qt::ALT | Qt::Key_O)), &QAction::triggered,
            this, &ZipWindow::OnOpenFile);
    for (const SortCommand& command : kSortCommands) {
        QAction* action = AddAction(command.id, QString::fromUtf8(command.text));
        action->setCheckable(true);
        // Copied out so that the slot holds the key by value and depends on nothing from this
        // loop.
        const engine::ZipSortKey key = command.key;
        connect(action, &QAction::triggered, this, [this, key] { SortBy(key); });
        m_sortCommands[command.id] = key;
    }
    QAction* unsorted = AddAction(kCmdUnsorted, QStringLiteral("&Sin Clasificar"));
    unsorted->setCheckable(true);
    connect(unsorted, &QAction::triggered, this, &ZipWindow::SortUnsorted);

    QMenu* file = menuBar()->addMenu(QStringLiteral("&Archivo"));
    file->addAction(Action(kCmdOpenArchive));
    file->addAction(Action(kCmdCloseArchive));
    file->addSeparator();
    file->addAction(Action(kCmdExit));
    QMenu* commands = menuBar()->addMenu(QStringLiteral("&Comandos"));
    commands->addAction(Action(kCmdView));
    commands->addAction(Action(kCmdExtract));
    commands->addAction(Action(kCmdArchiveInfo));
    commands->addSeparator();
    commands->addAction(Action(kCmdSelectAll));
    commands->addAction(Action(kCmdInvertSelection));
    commands->addSeparator();
    commands->addAction(Action(kCmdTest));
    commands->addSeparator();
    commands->addAction(Action(kCmdProperties));
    menuBar()->addMenu(QStringLiteral("&Ayuda"))->addAction(Action(kCmdHelp));
}

void ZipWindow::BuildToolbar() {
    QToolBar* bar = addToolBar(QStringLiteral("Toolbar"));
    bar->setObjectName(QStringLiteral("ZipToolbar"));
    bar->setMovable(false);
    bar->setIconSize(QSize(32, 32));
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    const bool browser = m_record.kind == engine::ZipWindowKind::Browser;
    // An id of 0 stands for a separator. Each tip holds two texts parted by a line break, split
    // further down. The legend has no viewer tip, as the viewer skips that button before its tip
    // is read.
    const struct {
        int id;
        QStyle::StandardPixmap icon;
        const char* viewerTip;
        const char* browserTip;
    } kButtons[] = {
        {kCmdOpenArchive, QStyle::SP_DialogOpenButton, "Open archive\nOpen", "Abrir Archiv\nAbri"},
        {0, {}, nullptr, nullptr},
        {kCmdExtract, QStyle::SP_DialogSaveButton, "Extract files\nExtract", "Extraer Archi\nExtraer"},
        {kCmdView, QStyle::SP_FileDialogContentsView, "View file\nView", "Ver Archi\nVer"},
        {kCmdTest, QStyle::SP_DialogApplyButton, "Test archivo\nTest archivo", "Test Archivo\nTest Archivo"},
        {0, {}, nullptr, nullptr},
        {kCmdArchiveInfo, QStyle::SP_FileDialogInfoView, "Prop. de Archivo\nProp. de Archivo",
         "Prop. de Archivo\nProp. de Archivo"},
        {0, {}, nullptr, nullptr},
        {kCmdLegend, QStyle::SP_MessageBoxInformation, nullptr, "Leyend\nLeyenda"},
        {0, {}, nullptr, nullptr},
        {kCmdHelp, QStyle::SP_DialogHelpButton, "Ayud\nAyuda", "Ayud\nAyuda"},
    };
    for (const auto& button : kButtons) {
        if (button.id == kCmdLegend && !browser) continue;
        if (button.id == 0) {
            // Without the legend button the viewer would get two separators in a row, one from
            // each side of its place, so the second is left out. The size is tested before back(),
            // which needs a list that is not empty.
            if (!browser && bar->actions().size() > 0 && bar->actions().back()->isSeparator()) continue;
            bar->addSeparator();
            continue;
        }
        // A toolbar button of its own: the menu item keeps its text, the button its short tip.
        const QString tipText = QString::fromUtf8(browser ? button.browserTip : button.viewerTip);
        // The text before the line break goes to the status bar, the rest to the tool tip and the
        // button's caption: "Open archive" and "Open" for the viewer's first button.
        const QString status = tipText.section(QLatin1Char('\n'), 0, 0);
        const QString tip = tipText.section(QLatin1Char('\n'), 1);
        QAction* action = Action(button.id);
        if (button.id == kCmdLegend) {
            // Built here, in the constructor, where a derived window's own function would not be
            // called yet; the click reaches the browser's.
            action = AddAction(kCmdLegend, QStringLiteral("Leyenda"));
            connect(action, &QAction::triggered, this, [this] { OnLegend(); });
        }
        action->setIcon(style()->standardIcon(button.icon));
        action->setStatusTip(status);
        action->setToolTip(tip);
        action->setIconText(tip);
        bar->addAction(action);
    }
}

// Places the window, then restores the columns and the extract options. Without a settings store
// the options keep the values they start with, except the path, which becomes the home folder. The
// section name with "_LstFiles" or "_Options" added must match what SaveLayout writes.
void ZipWindow::LoadLayout() {
    CIniFile* store = gui::GetAppSettings();
    const std::string section = m_texts.section;
    if (!gui::RestoreWindowPlacement(this, store, section, std::nullopt, QSize(900, 520))) {
        // Over the window it was opened from: its owner, or the active window when the owner is
        // the program's hidden main window.
        const QWidget* over = parentWidget();
        if (!over || !over->isVisible())
            over = QApplication::activeWindow();
        resize(900, 520);
        gui::PlaceDialog(this, over);
    }
    // A viewer over the browser of its size, or a second viewer from the same stored place.
    gui::StepAsideFromShownWindows(this);
    gui::LoadListColumns(m_list, store, section + "_LstFiles");
    const std::string options = section + "_Options";
    engine::ZipExtractOptions& o = m_options;
    o.path = platform::HomeFolder() + "/";
    if (store) {
        // The home folder set above stays when the store has no ExtractPath key.
        o.path = store->KeyExists(options, "ExtractPath") ? store->ReadEntry(options, "ExtractPath") : o.path;
        // The default, 1, is the mode OnExtract takes as the chosen rows only.
        o.mode = store->GetInt(options, "ExtractMode", 1);
        o.overwrite = store->GetBool(options, "OverWrite", true);
        o.extractNew = store->GetBool(options, "ExtractNew", false);
        o.folders = store->GetBool(options, "ExtractFolders", true);
    }
}

// From a minimised window nothing is written, neither the placement nor the columns and options,
// so the values stored before stay. The options are those of the last accepted extract dialog, or
// as LoadLayout left them when none was accepted.
void ZipWindow::SaveLayout() {
    CIniFile* store = gui::GetAppSettings();
    if (!store || isMinimized()) return;
    const std::string section = m_texts.section;
    gui::SaveWindowPlacement(this, store, section);
    gui::SaveListColumns(m_list, store, section + "_LstFiles");
    const std::string options = section + "_Options";
    const engine::ZipExtractOptions& o = m_options;
    store->WriteEntry(options, "ExtractPath", o.path);
    store->SetInt(options, "ExtractMode", o.mode);
    store->SetBool(options, "OverWrite", o.overwrite);
    store->SetBool(options, "ExtractNew", o.extractNew);
    store->SetBool(options, "ExtractFolders", o.folders);
}

// A job still running over the record does not hold up the close. CloseZipFile then only notes the
// wish, and the job's own hold on the record keeps it alive until the job is done with it.
void ZipWindow::closeEvent(QCloseEvent* event) {
    SaveLayout();
    CloseZipFile();
    RemoveViewFolders();
    event->accept();
}

void ZipWindow::RemoveViewFolders() {
    // A folder that cannot be removed now stays for the temporary folder's emptying at start-up.
    for (const std::string& folder : m_viewFolders) static_cast<void>(platform::RemoveTree(folder));
    // Emptied so that the destructor, which comes here again after a close, does not try the same
    // folders twice.
    m_viewFolders.clear();
}

// Returns the job's result, or what the record's tally gives when the job outlasts the dialog.
// Record, prompts and outcome are held through shared pointers because the job may go on after
// this function has returned. Only a job over the window's own record sets m_recordBusy; a
// browser's open works on a record of its own, so one left running does not grey the window.
engine::ZipJobResult ZipWindow::RunJob(std::shared_ptr<engine::ZipWorkerRecord> record, Job job) {
    // The job's thread owns the job, the record, the prompts and where the result goes.
    struct Outcome {
        engine::ZipJobResult result;
        std::atomic<bool> ended{false};
    };
    auto outcome = std::make_shared<Outcome>();
    const bool own = record == m_sharedRecord;
    if (own) m_recordBusy = true;
    {
        ZipProgressDialog dialog(QString::fromUtf8(m_texts.progressCaption), *record,
                                 [job = std::move(job), record, prompts = m_prompts, outcome] {
                                     // The result is written before the atomic flag is set, so a
                                     // thread that sees ended as true also sees the whole result.
                                     outcome->result = job(*record, *prompts);
                                     outcome->ended = true;
                                     return outcome->result.code;
                                 },
                                 this, StopBound());
        // exec() runs an event loop of its own, so slots of the window can be called while the job
        // runs; m_recordBusy, set above, turns back those that test it.
        dialog.exec();
    }
    // A job left running (Cancel passed the stop bound, or its window went) counts as cancelled,
    // with what it had done by then; its result is never read, nor the record it holds closed.
    if (own) {
        m_recordBusy = !outcome->ended;
        if (m_recordBusy)
            WaitForLeftJob([outcome] { return outcome->ended.load(); });
        else
            m_closeWhenFree = false;
    }
    if (!outcome->ended) return record->tally.Left();
    return outcome->result;
}

// Greys the window while a job left behind still uses the record, and polls for its end. Take a
// viewer's open that was cancelled and outlasts its dialog: RunJob returns the tally's result,
// OpenZip sees a failure and calls CloseZipFile, which finds the record busy and sets
// m_closeWhenFree. Once the poll finds the job ended, the commands come back and the record is
// closed.
void ZipWindow::WaitForLeftJob(std::function<bool()> ended) {
    // Until the job ends the record is its own: the list and every command but the window's close
    // and its help wait, greyed, and the first pane says why.
    const auto enable = [this](bool on) {
        m_list->setEnabled(on);
        for (const auto& [id, action] : m_actions)
            if (id != kCmdExit && id != kCmdHelp) action->setEnabled(on);
    };
    enable(false);
    m_selectionPane->setText(
        QString::fromUtf8("La tarea cancelada aún espera a su archivo, que no responde; la lista vuelve cuando termine."));
    // A child of the window, so the polling ends with the window that its slot refers to.
    auto* poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, [this, poll, ended = std::move(ended), enable] {
        if (!ended()) return;
        poll->deleteLater();
        // Has to be cleared before CloseZipFile is called below, which would otherwise only note
        // the wish again and leave the record open.
        m_recordBusy = false;
        enable(true);
        // Puts the selection figures back in place of the waiting message.
        UpdateSelection();
        // the archive the window was to close meanwhile (a cancelled open's)
        if (std::exchange(m_closeWhenFree, false)) CloseZipFile();
    });
    // The end of the job is noticed within about 100 milliseconds, as long as the event loop is
    // free to run the timer.
    poll->start(100);
}

void ZipWindow::ShowArchiveTitle(const std::string& archiveName) {
    setWindowTitle(QString::fromUtf8(m_texts.windowName) + QStringLiteral(" - ") + Q(archiveName));
}

// Returns true once the new rows are on show, false when the record is busy or the result is
// anything but kJobDone. A failed open leaves the viewer without an archive, but m_openStart keeps
// the path tried, so the next file dialog starts there. The browser sets m_openStart only after a
// success.
bool ZipWindow::OpenZip(const std::string& path) {
    if (m_recordBusy) return false;  // the record is a job's left running (WaitForLeftJob)
    // The viewer reads its rows from the archive it keeps open, so the one shown goes first. The
    // browser reads a chain into a record of its own and shows it only once it was read whole: a
    // failed open leaves the chain it showed, which its list goes on drawing meanwhile. The job's
    // thread holds that record as long as it runs.
    const bool browser = m_record.kind == engine::ZipWindowKind::Browser;
    std::shared_ptr<engine::ZipWorkerRecord> opening = m_sharedRecord;
    if (browser) {
        // Starts with the kind, temporary folder and archive index of the window's record. As it
        // is not m_sharedRecord itself, RunJob does not mark the window busy for it.
        opening = std::make_shared<engine::ZipWorkerRecord>(m_record.kind, m_record.tempFolder, m_record.archiveIndex);
    } else {
        CloseZipFile();
        m_openStart = path;
        // The title is set after CloseZipFile, which puts the bare window name back. "/home/b.zip"
        // shows as "b.zip", and a path with no slash is shown whole.
        const size_t slash = path.find_last_of('/');
        ShowArchiveTitle(slash == std::string::npos ? path : path.substr(slash + 1));
    }
    // The open job tells when the folder is missing (the browser reads its file list through it).
    static_cast<void>(platform::MakePrivateFolder(m_record.tempFolder));
    const engine::ZipJobResult result =
        RunJob(opening, [open = OpenJobOf(), path](engine::ZipWorkerRecord& record, platform::ui::Prompter& prompts) {
            return open(record, prompts, path);
        });
    if (result.code != engine::kJobDone) {
        if (!browser) CloseZipFile();
        OnOpenFailed(path, result);
        return false;
    }
    if (browser) {
        CloseZipFile();
        // Comes after CloseZipFile, which closes this same record and would otherwise close the
        // chain just taken over.
        m_sharedRecord->TakeOpened(*opening);
        m_openStart = path;
        ShowArchiveTitle(m_record.archiveName);
    }
    // Comes first, because the sort, the column fitting and ListRowOf all work on an order that
    // must already cover the new rows.
    m_model->Reload();
    // The browser drops the earlier sort and shows a new chain in archive order, while the viewer
    // keeps its sort from one archive to the next and applies it again. Unsorted and ascending is
    // the order Reload has just given, so that state alone needs no sort.
    if (m_record.kind == engine::ZipWindowKind::Browser) {
        m_sort.Reset();
    } else if (m_sort.Key() != engine::ZipSortKey::Unsorted || !m_sort.Ascending()) {
        m_model->Sort(m_sort);
    }
    FitColumnsToValues();
    UpdateTotals();
    UpdateSelection();
    return true;
}

void ZipWindow::FitColumnsToValues() {
    // The widest values are known without reading every cell: the largest sizes, and one row of
    // each archive of the chain. A column already wide enough keeps its width.
    if (m_model->Order().empty()) return;
    uint32_t largest = 0;
    uint32_t largestCompressed = 0;
    std::map<uint16_t, uint32_t> rowOfArchive;
    for (uint32_t row = 0; row < m_record.rows.size(); ++row) {
        const CZkBkZipFileRecord& record = m_record.rows[row];
        // Only a strictly greater size replaces the row held, so sizes 5, 90 and 90 give row 1.
        // Starting at row 0 needs at least one row, which is why an empty list returned above.
        if (record.size > m_record.rows[largest].size) largest = row;
        if (record.compressed > m_record.rows[largestCompressed].compressed) largestCompressed = row;
        // try_emplace keeps the first row met for an archive and ignores the later ones, so one
        // Archive cell is measured for each archive, however many files it holds.
        if (m_record.kind == engine::ZipWindowKind::Browser) rowOfArchive.try_emplace(record.archive, row);
    }
    std::vector<std::pair<int, uint32_t>> cells = {{1, largest}, {2, largestCompressed}};  // column, record row
    // Column 8 is the browser's ninth column, Archive. In the viewer the map is empty and nothing
    // is added here.
    for (const auto& [archive, row] : rowOfArchive) cells.emplace_back(8, row);
    for (const auto& [column, row] : cells) {
        // The cells were noted by record row, since the sizes were read from the record. The view
        // wants list rows, and these differ as soon as a sort is in force.
        const int width = m_list->sizeHintForIndex(m_model->index(m_model->ListRowOf(row), column)).width();
        if (width > m_list->columnWidth(column)) m_list->setColumnWidth(column, width);
    }
}

// Closes the record and brings the list, the panes and the title in line with it. The model reads
// the record's rows by reference and its order holds their numbers, so it has to be reloaded
// directly after the close, before the list asks for a cell. The selection pane is refreshed here
// because the choice is dropped without a selectionChanged signal when the model's rows are
// replaced.
void ZipWindow::CloseZipFile() {
    if (m_recordBusy) {
        m_closeWhenFree = true;  // once a job left running over the record has ended
        return;
    }
    m_sharedRecord->Close();
    m_model->Reload();
    UpdateTotals();
    UpdateSelection();
    setWindowTitle(QString::fromUtf8(m_texts.windowName));
}

void ZipWindow::OnFileOpen() {
    const QString start = Q(m_openStart);
    const QString path = QFileDialog::getOpenFileName(this, QString(), start,
                                                      QStringLiteral("Archive Files (%1)").arg(m_openFilter));
    // An empty path means that the dialog was cancelled; the archive on show then stays open.
    if (!path.isEmpty()) OpenZip(path.toStdString());
}

void ZipWindow::UpdateTotals() {
    // The number of rows: in the viewer every entry of the archive, folder entries among them (the
    // viewer's count of "files" is its entry count); in the browser the catalogue's files.
    m_totalsPane->setText(Q(common::FormatText("Total: %i files, %s", static_cast<int>(m_record.rows.size()),
                                               common::FormatSize(m_record.totalSize, "%M").c_str())));
}

// Reads figures that ZipRowSelection keeps current by itself, so the work is the same for one
// chosen row as for thousands.
void ZipWindow::UpdateSelection() {
    const ZipRowSelection* chosen = m_list->Selection();
    m_selectionPane->setText(Q(common::FormatText("Selected: %i files, %s", static_cast<int>(chosen->Count()),
                                                  common::FormatSize(chosen->Bytes(), "%M").c_str())));
}

// Pane 0 is the selection pane; any other number gives the totals pane.
QString ZipWindow::StatusText(int pane) const { return (pane == 0 ? m_selectionPane : m_totalsPane)->text(); }

// These are record row numbers in the order the list shows them, so front() is the topmost chosen
// row. ExtractForView and OnProperties rely on that.
std::vector<uint32_t> ZipWindow::SelectedRows() const { return m_list->Selection()->ChosenRecords(); }

void ZipWindow::SelectAll() { m_list->selectAll(); }

// Sends one range over all cells with Toggle and without Current, so the earlier choice is kept
// first and each row then flips against it: with 2 of 5 rows chosen, the other 3 end up chosen. An
// empty list has no valid corner cells to make the range from, hence the early return.
void ZipWindow::InvertSelection() {
    if (m_model->rowCount() == 0) return;
    const QItemSelection all(m_model->index(0, 0), m_model->index(m_model->rowCount() - 1, m_model->columnCount() - 1));
    m_list->selectionModel()->select(all, QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
}

// The sort commands and the header clicks both come through here, so they share one sort state,
// which the context menu's marks show. Only the display order changes; the record's rows keep
// their numbers, and the choice stays with them.
void ZipWindow::SortBy(engine::ZipSortKey key) {
    m_sort.Choose(key);
    m_model->Sort(m_sort);
}

void ZipWindow::SortUnsorted() {
    m_sort.ChooseUnsorted();
    m_model->Sort(m_sort);
}

// known stays false unless ColumnSortKey sets it. A column without a key leaves the sort state
// alone, and the list is put in order by that state again.
void ZipWindow::OnHeaderClicked(int column) {
    bool known = false;
    const engine::ZipSortKey key = engine::ColumnSortKey(column, known);
    if (known) {
        SortBy(key);
    } else {
        m_model->Sort(m_sort);
    }
}

// Makes a new menu on each call from the window's shared actions. The marks are set from m_sort
// every time, because a click on a checkable action flips its own mark without regard to the
// others, and a header click changes the sort without touching any mark.
QMenu* ZipWindow::BuildContextMenu() {
    auto* menu = new QMenu(this);
    menu->setTitle(m_record.kind == engine::ZipWindowKind::Browser ? QStringLiteral("Archivo ZIP FILES BRW")
                                                           : QStringLiteral("Archivo ZIP FILES"));
    const bool empty = m_model->rowCount() == 0;
    // These four commands need a row, so they are greyed while the list is empty. They are the
    // same actions the toolbar, the menu bar and the shortcuts use, so the greying reaches those
    // too until the menu is destroyed and the slot below enables them again.
    for (const int id : {kCmdOpenFile, kCmdProperties, kCmdView, kCmdExtract}) Action(id)->setEnabled(!empty);
    menu->addAction(Action(kCmdOpenFile));
    menu->addSeparator();
    menu->addAction(Action(kCmdView));
    menu->addAction(Action(kCmdExtract));
    menu->addAction(Action(kCmdArchiveInfo));
    menu->addSeparator();
    menu->addAction(Action(kCmdSelectAll));
    menu->addAction(Action(kCmdInvertSelection));
    menu->addSeparator();
    QMenu* sort = menu->addMenu(QStringLiteral("Organizar Archivos"));
    for (const SortCommand& command : kSortCommands) {
        QAction* action = Action(command.id);
        action->setChecked(m_sort.Key() == command.key);
        sort->addAction(action);
    }
    sort->addSeparator();
    Action(kCmdUnsorted)->setChecked(m_sort.Key() == engine::ZipSortKey::Unsorted);
    sort->addAction(Action(kCmdUnsorted));
    menu->addSeparator();
    menu->addAction(Action(kCmdProperties));
    connect(menu, &QObject::destroyed, this, [this] {
        for (const int id : {kCmdOpenFile, kCmdProperties, kCmdView, kCmdExtract}) Action(id)->setEnabled(true);
    });
    return menu;
}

// popup() returns at once, so the menu cannot be a local object; it deletes itself when closed,
// which also sets off the enabling in BuildContextMenu. The position comes in the viewport's
// coordinates, so it is mapped from the viewport and not from the list, whose origin lies above
// the header.
void ZipWindow::ShowContextMenu(const QPoint& position) {
    QMenu* menu = BuildContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(m_list->viewport()->mapToGlobal(position));
}

// Asks for the options, makes the target folder if the user agrees, and runs the job. The options
// are kept as soon as the dialog is accepted, so they come up again next time, and SaveLayout
// stores them, even when a later step ends the extraction.
void ZipWindow::OnExtract() {
    if (m_recordBusy || !m_record.loaded) return;
    const std::vector<uint32_t> selected = SelectedRows();
    CZkBkZipExtractDlg dialog(m_options, m_record.kind == engine::ZipWindowKind::Browser, this);
    if (dialog.exec() != QDialog::Accepted) return;
    m_options = dialog.Options();
    // Mode 1 takes only the chosen rows, so with none chosen there is nothing to do. The other
    // modes do not look at the choice.
    if (m_options.mode == 1 && selected.empty()) {
        gui::AskMessageBox(QMessageBox::NoIcon, QString::fromUtf8(kProgramTitle), QStringLiteral("No files selected!"),
                           QMessageBox::Ok, this);
        return;
    }
    const std::string& target = m_options.path;
    if (!platform::IsFolder(target)) {
        // A shortened copy for the messages alone; the folder is tested and made by its full path.
        std::string shown = target;
        gui::CompactPathText(this, shown, 300, 300, 50);
        // No, Cancel and closing the box all end the extraction here; only Yes goes on to make the
        // folder.
        if (gui::AskMessageBox(QMessageBox::Question, QStringLiteral("Confirmation"),
                               Q(common::FormatText("Target folder [%s]\nis not exists. Create it?", shown.c_str())),
                               QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this) != QMessageBox::Yes)
            return;
        if (const platform::Status made = platform::MakeFolders(target); !made) {
            gui::AskMessageBox(QMessageBox::Warning, QStringLiteral("DiskWrite Error"),
                               Q(common::FormatText("Can't create target folder!\n[%s]\n%s", shown.c_str(),
                                                    common::SpanishErrorText(made.GetError()).c_str())),
                               QMessageBox::Ok, this);
            return;
        }
    }
    // In mode 1 a choice of some rows is extracted in list order. In any other mode, or when the
    // choice covers the whole record, the order comes from AllRowsForExtract(). So in mode 1 with
    // 10 rows, 3 chosen rows give those 3, while 10 chosen rows give the full order.
    const std::vector<uint32_t> order =
        m_options.mode == 1 && selected.size() != m_record.rows.size() ? selected : AllRowsForExtract();
    // The job gets copies of the options and the order and its own hold on the access object,
    // because it may still be running after this function has returned.
    const engine::ZipJobResult result = RunJob([access = std::shared_ptr<engine::ZipEntryAccess>(MakeAccess()), options = m_options,
                                        order](engine::ZipWorkerRecord& record, platform::ui::Prompter& prompts) {
        return engine::RunExtractJob(record, prompts, *access, options, order);
    });
    // Only a finished job is reported here; after a failed or cancelled one this function shows no
    // message.
    if (result.code == engine::kJobDone)
        gui::AskMessageBox(QMessageBox::NoIcon, QString::fromUtf8(kProgramTitle),
                           Q(common::FormatText("%u files was extracted.", result.extracted)), QMessageBox::Ok, this);
}

// Extracts the topmost chosen row and returns the path of the file. The string is empty when the
// record is busy or not loaded, when nothing is chosen, or when the job did not finish, and the
// callers then stop without a message of their own.
std::string ZipWindow::ExtractForView() {
    if (m_recordBusy || !m_record.loaded) return {};
    const std::vector<uint32_t> selected = SelectedRows();
    if (selected.empty()) return {};
    // The view job tells when no folder can be made in it.
    static_cast<void>(platform::MakePrivateFolder(m_record.tempFolder));
    const engine::ZipJobResult result = RunJob([access = std::shared_ptr<engine::ZipEntryAccess>(MakeAccess()), row = selected.front()](
                                           engine::ZipWorkerRecord& record, platform::ui::Prompter& prompts) {
        std::string folder;
        engine::ZipJobResult viewed = engine::RunViewJob(record, prompts, *access, row, folder);
        viewed.viewFolder = folder;
        return viewed;
    });
    // Remembered whatever the result code, so that a folder made by a job that failed afterwards
    // is removed with the others.
    if (!result.viewFolder.empty()) m_viewFolders.push_back(result.viewFolder);
    return result.code == engine::kJobDone ? result.viewedFile : std::string();
}

// Opens what AsTextFile makes of the extracted file. An empty name from it and a failure to open
// lead to the same message. A double click on a row comes here as well.
void ZipWindow::OnView() {
    const std::string file = ExtractForView();
    if (file.empty()) return;
    const std::string text = AsTextFile(file);
    if (text.empty() || !OpenOnDesktop(text))
        gui::AskMessageBox(QMessageBox::Critical, QString::fromUtf8(engine::kViewerCaption),
                           Q(common::FormatText("Can't view file [%s].\nUnknown error...", file.c_str())),
                           QMessageBox::Ok, this);
}

// Hands the extracted file itself to the desktop, where OnView goes through AsTextFile. The
// WouldRunWhenOpened test has to stay ahead of MakeOpenable and the opener, or the files it
// refuses would reach the desktop before the refusal.
void ZipWindow::OnOpenFile() {
    const std::string file = ExtractForView();
    if (file.empty()) return;
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole string is
    // taken as the name.
    const std::string name = file.substr(file.find_last_of('/') + 1);
    if (WouldRunWhenOpened(file)) {
        gui::AskMessageBox(QMessageBox::Warning, QString::fromUtf8(engine::kViewerCaption),
                           Q(common::FormatText("Can't open file [%s].\nIt is a program, a script or a launcher and "
                                                "is not started from an archive; extract it to use it.",
                                                name.c_str())),
                           QMessageBox::Ok, this);
        return;
    }
    if (!MakeOpenable(file) || !OpenOnDesktop(file))
        gui::AskMessageBox(QMessageBox::Critical, QString::fromUtf8(engine::kViewerCaption),
                           Q(common::FormatText("Can't open file [%s].\nNo associated program.", name.c_str())),
                           QMessageBox::Ok, this);
}

// Tests all the rows in the order the list shows them, whatever is chosen.
void ZipWindow::OnTest() {
    if (m_recordBusy || !m_record.loaded) return;
    // A copy, since Order() returns a reference to the model's own vector, which a sort or a
    // reload changes, while the job reads its list on another thread.
    const std::vector<uint32_t> order = m_model->Order();
    const engine::ZipJobResult result = RunJob([access = std::shared_ptr<engine::ZipEntryAccess>(MakeAccess()), order](
                                           engine::ZipWorkerRecord& record, platform::ui::Prompter& prompts) {
        return engine::RunTestJob(record, prompts, *access, order);
    });
    const bool browser = m_record.kind == engine::ZipWindowKind::Browser;
    const std::string text = engine::TestEndText(result, engine::FilesAmongRows(m_record.rows, order), browser);
    if (text.empty()) return;
    // A run that was stopped early or skipped rows at the end is not complete: with 10 rows, a
    // rowsDone of 9 leads to the Critical icon even if those 9 passed. When it is complete and all
    // passed, the icon is Information if nothing was left untested and Warning if something was.
    const bool complete = result.code == engine::kJobDone && result.rowsDone == order.size();
    const QMessageBox::Icon icon = !complete || !result.allPassed ? QMessageBox::Critical
                                   : !result.LeftUntested() ? QMessageBox::Information
                                                                  : QMessageBox::Warning;
    gui::AskMessageBox(icon, QString::fromUtf8(m_texts.testCaption), Q(text), QMessageBox::Ok, this);
}

void ZipWindow::OnArchiveInfo() {
    CZkBkZipArchiveInfoDlg dialog(m_record, this);
    dialog.exec();
}

// Shows the topmost chosen row only, however many are chosen, and does nothing when none is.
void ZipWindow::OnProperties() {
    const std::vector<uint32_t> selected = SelectedRows();
    if (selected.empty()) return;
    CZkBkZipFileInfoDlg dialog(m_record, m_record.rows[selected.front()], this);
    dialog.exec();
}

}  // namespace restore
