#pragma once
// The archive manager "Corvane: Administrar archivos": the archives of the archive index as a tree
// Projects > project > archive with tri-state ticks, the unsaved ones in bold, and the commands
// that start from there: restore (from the backup folder or from a disk), properties, the ZIP
// viewer and browser, and the removal of archive files. Only unsaved archives show while
// "Mostrar Nuevos" is ticked. The tree mirrors the index when it is built or refreshed; the items
// keep their records, so a scan that drops one leaves nothing dangling. Window thread only; no lock
// of the model is held while a question or another window is open. Before a removal the later
// archives' chains are read on a worker (they may lie on a slow disk); meanwhile the commands that
// would change the tree or open a window over it are greyed, and a close stops the worker.

#include <QDialog>
#include <functional>
#include <memory>
#include <vector>

#include "engine/program/ProgramServices.h"
#include "engine/archives/ArchiveRemoval.h"
#include "restore/archives/PageWorker.h"

class CBkArchiveIndex;
class CBkArchiveRecord;
class CBkProjectArchives;
class CBkProjectManager;
class CLogFile;
class CZkBkConfig;
class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class CZkBkSaveToDiskDlg : public QDialog {
    Q_OBJECT
public:
    enum Control {
        kClose = 2,
        kRestore = 1014,
        kProperties = 1016,
        kView = 1017,
        kExplore = 1018,
        kSaveToDisk = 1137,
        kTree = 1193,
        kRemove = 1194,
        kShowNew = 1196,
        kSelectionText = 1197,
        kRestoreFromDisk = 1229,
        kZipRecovery = 1372,
    };
    enum MenuCommand { kMenuProperties = 32815, kMenuSaveToDisk = 32816, kMenuRemove = 32817, kMenuView = 32838, kMenuExplore = 32858 };
    enum ItemKind { kRootItem = 0, kProjectItem = 1, kArchiveItem = 3 };
    // Check states as the tree keeps them.
    enum CheckState { kToggle = 0, kUnticked = 1, kTicked = 2, kPartly = 3 };

    struct Context {
        engine::ProgramServices services;
        // The owner of the ZIP viewer and browser windows (they outlive the manager).
        QWidget* viewerOwner = nullptr;
        // After a restore: the task monitor shows its projects again (when it exists).
        std::function<void()> restored;
    };

    CZkBkSaveToDiskDlg(Context context, QWidget* parent);
    ~CZkBkSaveToDiskDlg() override;

    // Commands.
    void OnRestore();
    void OnRestoreFromDisk();
    void OnProperties();
    void OnView();
    void OnExplore();
    void OnRemove();
    void OnShowNew();

    // The tree and what tests read of it.
    QTreeWidget* Tree() const { return m_tree; }
    QLabel* SelectionText() const { return m_selection; }
    QCheckBox* ShowNewCheck() const { return m_showNew; }
    QPushButton* Button(int control) const;
    static int KindOf(const QTreeWidgetItem* item);
    static std::shared_ptr<CBkArchiveRecord> ArchiveOf(const QTreeWidgetItem* item);
    static std::shared_ptr<CBkProjectArchives> GroupOf(const QTreeWidgetItem* item);
    static int CheckOf(const QTreeWidgetItem* item);
    // Sets an item's check (kToggle toggles) and carries it down to its descendants and up to its
    // ancestors.
    void SetCheck(QTreeWidgetItem* item, int state);
    // The context menu as it would open on the item now; the caller owns it.
    QMenu* BuildContextMenu(QTreeWidgetItem* item);

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPushButton* AddButton(int control, const QString& caption);
    void FillTree();
    // The restore window on an archive (mode 0), a project's archives (mode 1) or any (mode 2).
    void Restore(const std::shared_ptr<CBkArchiveRecord>& archive, const std::shared_ptr<CBkProjectArchives>& group);
    void AddProjectItem(const std::shared_ptr<CBkProjectArchives>& group);
    void AddArchiveItem(QTreeWidgetItem* project, const std::shared_ptr<CBkArchiveRecord>& archive, int position);
    void RefreshProjectItem(QTreeWidgetItem* project);
    void RefreshGroups(std::vector<std::shared_ptr<CBkProjectArchives>> groups);
    void RemoveItem(QTreeWidgetItem* item);
    QTreeWidgetItem* ProjectItemOf(const std::shared_ptr<CBkProjectArchives>& group) const;
    void UpdateParents(QTreeWidgetItem* item);
    void UpdateSelectionText();
    void SetItemCheck(QTreeWidgetItem* item, int state);
    void OnItemChanged(QTreeWidgetItem* item, int column);
    void OnContextMenu(const QPoint& pos);
    bool ShowNew() const;
    QTreeWidgetItem* Selected() const;
    QTreeWidgetItem* Root() const;
    QWidget* ViewerOwner();
    // While the chains are read: the commands that must wait greyed, the busy cursor.
    void SetBusy(bool busy);
    void StopReadingChains();
    // Reads the pending removal's chains on the worker, then AskAndRemove.
    void ReadChainsAndAsk(unsigned ticket);
    // The removal's question once its chains are read (one value for each later archive). A
    // catalogue the password locks asks for the password once, and the chains are read again.
    void AskAndRemove(unsigned ticket, const engine::ChainsRead& read);

    Context m_context;
    QTreeWidget* m_tree;
    QLabel* m_selection;
    QCheckBox* m_showNew;
    bool m_settingChecks = false;

    // The removal waiting for its chains: what is removed, the groups whose items change, the
    // later archives whose chains are read.
    struct PendingRemoval {
        engine::ArchiveList removing;
        std::vector<std::shared_ptr<CBkProjectArchives>> groups;
        engine::ArchiveList later;
        engine::ChainsToRead reading;
        bool passwordAsked = false;
    };
    PendingRemoval m_pending;
    restore::PageWorker m_chainReader;
    // Which reading a result belongs to: a stop makes a late one stale.
    unsigned m_removalTicket = 0;
    bool m_busy = false;
};

// Opens the archive manager modally over `owner` (its window only is blocked) and returns when it
// has closed.
void OpenArchiveManager(const CZkBkSaveToDiskDlg::Context& context, QWidget* owner);
