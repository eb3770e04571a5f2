#pragma once
// What the ZIP viewer and the ZIP browser share: a resizable window with the archive's rows in a
// list (a model over the worker record's rows), a menu, a toolbar, a context menu and two status
// panes, and the commands that run the jobs (open, extract, view, open with the desktop, test)
// under the progress window. The two windows differ in their texts, their open job and where an
// entry is read (CZkBkZipViewer.h, CZkBkZipBrowser.h).

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QMainWindow>

#include "restore/zipview/QtZipPrompts.h"
#include "engine/archives/ZipJob.h"
#include "engine/archives/ZipSort.h"
#include "engine/archives/ZipWorkerRecord.h"

class CBkArchiveIndex;
class QAction;
class QLabel;
class QMenu;
class QToolBar;

namespace engine {
class ZipEntryAccess;
}

namespace restore {

class ZipRecordList;
class ZipRecordModel;

// Command ids of the archive windows' menus, toolbars and keys.
enum ZipCommand : int {
    kCmdOpenArchive = 57601,
    kCmdCloseArchive = 57602,
    kCmdExit = 32830,
    kCmdView = 32831,
    kCmdExtract = 32832,
    kCmdArchiveInfo = 32833,
    kCmdTest = 32834,
    kCmdSelectAll = 32853,
    kCmdInvertSelection = 32854,
    kCmdProperties = 32852,
    kCmdHelp = 32784,
    kCmdOpenFile = 32848,
    kCmdUnsorted = 32842,
    kCmdLegend = 32860,
};

class ZipWindow : public QMainWindow {
    Q_OBJECT
public:
    ~ZipWindow() override;

    // Opens an archive in place of the one shown. False when it could not be opened (the person
    // was told why): the viewer then shows nothing, the browser still the chain it showed. False
    // too while a job left running holds the window's record (its first pane says so).
    bool OpenZip(const std::string& path);
    void CloseZipFile();

    // The commands, as the menus, the toolbar and the keys run them.
    void OnFileOpen();
    void OnExtract();
    void OnView();
    void OnOpenFile();
    void OnTest();
    void OnArchiveInfo();
    void OnProperties();
    void SelectAll();
    void InvertSelection();
    void SortBy(engine::ZipSortKey key);
    void SortUnsorted();

    ZipRecordList* List() const { return m_list; }
    ZipRecordModel* Model() const { return m_model; }
    // The window's record, read only: the window changes it only while no job runs over it.
    const engine::ZipWorkerRecord& Record() const { return m_record; }
    // The extract options, given to each extract job.
    engine::ZipExtractOptions& Options() { return m_options; }
    // Where the open dialog starts: the archive opened last, or a folder and a mask
    // ("/backups/*.zip") given before the first.
    const std::string& OpenStart() const { return m_openStart; }
    void SetOpenStart(std::string pathOrMask) { m_openStart = std::move(pathOrMask); }
    QAction* Action(int id) const;
    QString StatusText(int pane) const;  // 0 the selection, 1 the totals
    const engine::ZipSortState& Sort() const { return m_sort; }
    // The private folders "Ver" and "Abrir" made; removed when the window closes.
    const std::vector<std::string>& ViewFolders() const { return m_viewFolders; }
    // Builds the context menu as a right click shows it (for tests and the screenshots).
    QMenu* BuildContextMenu();

    // What hands a file to the desktop ("Ver", "Abrir"); the desktop's default program by default.
    // Tests put a recorder in its place; null restores the default.
    using DesktopOpener = std::function<bool(const std::string& file)>;
    static void SetDesktopOpener(DesktopOpener opener);
    // How long a window that goes waits for its job to stop before it leaves the job to end on its
    // own (ZipProgressDialog::kStopBound); tests shorten it.
    static void SetStopBound(std::chrono::milliseconds bound);

    struct Texts {
        const char* windowName;   // the title without an archive
        const char* caption;      // the window's caption (template)
        const char* section;      // layout store section prefix ("BkZipViewer")
        const char* progressCaption;
        const char* testCaption;
        int helpContext;
    };

protected:
    // `archiveIndex` (the browser's; may be null) is given to the window's records.
    ZipWindow(engine::ZipWindowKind kind, const Texts& texts, QWidget* owner, std::shared_ptr<CBkArchiveIndex> archiveIndex = nullptr);

    // The open job of the window, run on the job's thread over a record (the window's own, or one
    // of the browser's that the window takes once it has been read whole) on the archive at `path`.
    using OpenJob = engine::ZipJobResult (*)(engine::ZipWorkerRecord& record, platform::ui::Prompter& prompts, const std::string& path);
    virtual OpenJob OpenJobOf() const = 0;
    // After an open that failed: the browser opens the archive in the viewer when asked to.
    virtual void OnOpenFailed(const std::string& /*path*/, const engine::ZipJobResult& /*result*/) {}
    // Where the jobs read the rows' entries (over the window's record).
    virtual std::unique_ptr<engine::ZipEntryAccess> MakeAccess() = 0;
    // The browser's "Leyenda" button (built with the toolbar, as the browser's own).
    virtual void OnLegend() {}
    // Rows in the order "Todos los Archivos" extracts them: the viewer's archive order, the
    // browser's display order.
    virtual std::vector<uint32_t> AllRowsForExtract() const = 0;

    void closeEvent(QCloseEvent* event) override;

    // The record is shared with the job that runs over it: a job left running when the window goes
    // (the program ends) keeps it as long as it runs. The window reads it through m_record; it hands
    // m_sharedRecord to the jobs, and changes it only while no job runs over it (m_recordBusy).
    const std::shared_ptr<engine::ZipWorkerRecord> m_sharedRecord;
    const engine::ZipWorkerRecord& m_record;
    ZipRecordModel* m_model = nullptr;
    ZipRecordList* m_list = nullptr;
    engine::ZipSortState m_sort;
    QString m_openFilter = QStringLiteral("*.zip");

private:
    QAction* AddAction(int id, const QString& text, const QKeySequence& keys = {});
    void BuildMenus();
    void BuildToolbar();
    void LoadLayout();
    void SaveLayout();
    void UpdateTotals();
    void UpdateSelection();
    void FitColumnsToValues();
    void OnHeaderClicked(int column);
    void ShowContextMenu(const QPoint& position);
    std::vector<uint32_t> SelectedRows() const;  // display order
    // Runs `job` over `record` (the window's own by default) under the progress window, which shows
    // the record's progress and asks the job to stop on Cancel. The job's thread holds the record,
    // the prompts and the job itself, which holds by value whatever else it uses: a job that has
    // not stopped within the bound after Cancel, or when the window goes, is left to end on its
    // own. While a job runs over the window's record, and until one left running has ended, the
    // window closes nothing of it and starts no other job over it.
    using Job = std::function<engine::ZipJobResult(engine::ZipWorkerRecord& record, platform::ui::Prompter& prompts)>;
    engine::ZipJobResult RunJob(std::shared_ptr<engine::ZipWorkerRecord> record, Job job);
    engine::ZipJobResult RunJob(Job job) { return RunJob(m_sharedRecord, std::move(job)); }
    void ShowArchiveTitle(const std::string& archiveName);
    // A job over the window's record was left running: the window lets the record be until
    // `ended` says the job has ended.
    void WaitForLeftJob(std::function<bool()> ended);
    // Extracts the first selected row into a private folder; "" when nothing was extracted.
    std::string ExtractForView();
    void RemoveViewFolders();

    const Texts m_texts;
    const std::shared_ptr<QtZipPrompts> m_prompts;
    std::map<int, QAction*> m_actions;
    std::map<int, engine::ZipSortKey> m_sortCommands;
    QLabel* m_selectionPane = nullptr;
    QLabel* m_totalsPane = nullptr;
    std::vector<std::string> m_viewFolders;
    engine::ZipExtractOptions m_options;
    std::string m_openStart;
    bool m_recordBusy = false;  // a job runs over the window's record, or was left running over it
    bool m_closeWhenFree = false;  // CloseZipFile was called while the record was busy
};

}  // namespace restore
