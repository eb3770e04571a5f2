#pragma once
// The new-project wizard: a dialog with a stack of pages and the buttons "< Atrás", "Siguiente >",
// "Finalizar" and "Cancelar". Sixteen fixed pages, then one page per folder-type handler. A folder
// pass (template page, folder page, include and exclude pages or a handler's page, summary, more
// folders) may run any number of times and revisits pages already shown, so the routing is the
// pages' own (OnWizardNext/OnWizardBack) and not a fixed order.
//
// The wizard builds a project of its own, starting from a copy of the one its caller names and sets
// the defaults of, and writes nothing to disk (but through the caller's commit at Finish). It works
// on its own copy of the configuration too (the target page's drive detection writes there), so
// neither the caller's project nor the live configuration is touched while the wizard runs. exec()
// gives ID_WIZFINISH after Finish, and Result() then gives what the wizard ended with, the project
// as a value the caller takes; any other result is a cancel, and the wizard's project goes with it.
//
// Each page keeps what it edits: the project's fields go straight into the wizard's project, which
// it hands to every page; the folder pass's state is one value (CBkWizPass) that the wizard hands
// to the pass's pages; the schedule choice stays with its page, which the time and password pages
// are given to read. Window thread only.

#include <functional>
#include <memory>
#include <vector>

#include <QDialog>

#include "editor/wizard/CBkWizPass.h"
#include "editor/wizard/IBkFolderType.h"
#include "gui/filetypes/CFileTypeSelectDialog.h"
#include "projects/commands/ProjectCommands.h"
#include "projects/config/CZkBkConfig.h"
#include "projects/filetypes/CBkProjectTemplate.h"
#include "projects/project/CBkFolderItem.h"
#include "projects/project/CBkProject.h"
#include "platform/core/Time.h"

class CCheckListCtrl;
class CBkWizPage;
class CBkWizPropMain;
class CBkWizPropFldType;
class CBkWizPropFldLoc;
class CBkWizPropInclude;
class CBkWizPropExclude;
class CBkWizPropFldSum;
class CBkWizPropAddFolder;
class CBkWizPropTarget;
class CBkWizPropBackupType;
class CBkWizPropFileAttr;
class CBkWizPropScheduleSel;
class CBkWizPropSchedule;
class CBkWizPropScheduleInc;
class CBkWizPropSetPwd;
class CBkWizPropActions;
class CBkWizPropFinal;
class QPushButton;
class QStackedWidget;

// What the wizard ended with, after Finish: the project the pages built (a copy of the wizard's),
// the drives the target page detected, and the final page's two choices.
struct CBkWizResult {
    CBkProject project;
    std::vector<CDiskDrive> DiskDrives;
    bool bEditAfter = false;
    bool bStartNow = false;
};

class CBkProjectWizard : public QDialog {
    Q_OBJECT
public:
    // The buttons SetWizardButtons shows and enables, as flags to combine.
    enum WizardButton { PSWIZB_BACK = 1, PSWIZB_NEXT = 2, PSWIZB_FINISH = 4, PSWIZB_DISABLEDFINISH = 8 };
    // The Finish button's id, which is exec()'s result after Finish.
    enum WizardButtonId { ID_WIZFINISH = 12325 };

    // The page indices of the fixed pages; the handlers' pages follow from kFirstHandlerPage on.
    enum PageIndex {
        kPageMain = 0,
        kPageFldType = 1,
        kPageFldLoc = 2,
        kPageInclude = 3,
        kPageExclude = 4,
        kPageFldSum = 5,
        kPageAddFolder = 6,
        kPageTarget = 7,
        kPageBackupType = 8,
        kPageFileAttr = 9,
        kPageScheduleSel = 10,
        kPageSchedule = 11,
        kPageScheduleInc = 12,
        kPageSetPwd = 13,
        kPageActions = 14,
        kPageFinal = 15,
        kFirstHandlerPage = 16,
    };
    // Modes of a folder pass (CBkWizPass::m_nWizMode).
    enum WizMode { kModeTemplate = 0, kModeFolderType = 1, kModeCustom = 4 };
    // Item data of the template page's rows of template groups: this plus the group's index.
    static constexpr int kGroupIdBase = 1000;

    // Stores the finished project at Finish (not when the editor is to open after it); a failure's
    // text is shown, the wizard's project is put back as it was before Finish and the wizard stays
    // open.
    using Commit = projects::ProjectCommit;

    // The wizard starts from a copy of `start` (named, defaults set), which it never changes;
    // `config` is copied and not kept. The first page is shown.
    CBkProjectWizard(const CBkProject& start, const CZkBkConfig& config, QWidget* owner, Commit commit = {});
    ~CBkProjectWizard() override;

    // Appends a page (the sheet takes it over) and returns its index.
    int AddPage(CBkWizPage* page);
    void SetWizardButtons(int flags);
    // Shows the page and calls its OnSetActive.
    void SetActivePage(int index);
    int GetActiveIndex() const;
    int GetPageCount() const;
    CBkWizPage* GetPage(int index) const;
    CBkWizPage* GetActivePage() const { return GetPage(GetActiveIndex()); }

    // The handler of the current pass when its id matches, else the first handler with that id;
    // null when none has.
    IBkFolderType* FindFolderType(int id) const;
    // The handlers, in the order of their rows and pages.
    const std::vector<std::unique_ptr<IBkFolderType>>& FolderTypes() const { return m_lstFolderTypes; }
    // True here: the registry handler is never offered.
    bool IsNT() const { return m_bIsNT; }

    // The template page's groups, whose include lists a template pass offers: every template of the
    // configuration, "General.fsh" first, also one that includes all files and lists no types
    // (the shipped "Mail"), then the registered types. The exclude groups: the templates that list
    // types to exclude, then the registered types. And the two choosers of the custom "Agregar".
    const std::vector<CFileTypeGroup>& IncludeGroups() const;
    const std::vector<CFileTypeGroup>& ExcludeGroups() const;
    CFileTypeSelectDialog* IncludeChooser() { return m_includeChooser; }
    CFileTypeSelectDialog* ExcludeChooser() { return m_excludeChooser; }
    // The include group of a template row's id (kGroupIdBase + the group's index); null for
    // another id.
    const CFileTypeGroup* IncludeGroupOf(int typeId) const;
    // The exclude group that goes with that include group: the first with the same template file,
    // or for a group without one the first with the same name (both compared without case); null
    // when there is none.
    const CFileTypeGroup* ExcludeGroupOf(int typeId) const;
    // The template file `source`, loaded unless it is the one last loaded; null when the file
    // cannot be read (a later call tries again).
    const CBkProjectTemplate* HoldTemplate(const std::string& source);
    // A new root's include (include true) or exclude list from the ticked rows of the include or
    // exclude page's list: the template's types of those rows or, for a group without a template,
    // the registered type of each mask of the rows' types. Without a group the list stays as it is.
    void FillRootMasks(const CCheckListCtrl& list, CBkFolderItem& folder, bool include);

    // The buttons, as a user presses them.
    void PressNext();
    void PressBack();
    void PressFinish();
    QPushButton* BackButton() const { return m_back; }
    QPushButton* NextButton() const { return m_next; }
    QPushButton* FinishButton() const { return m_finish; }
    QPushButton* CancelButton() const { return m_cancel; }

    // What Finish takes as the time now (the system's clock unless a test sets another).
    void SetClock(std::function<platform::Time()> clock) { m_clock = std::move(clock); }

    // What the wizard ended with; meaningful after exec() gave ID_WIZFINISH.
    CBkWizResult Result() const;
    // The project as the pages have built it so far; tests arrange it here as a page would have.
    CBkProject& Project() { return m_project; }
    const CBkProject& Project() const { return m_project; }

    // The current folder pass, which the wizard hands to the pass's pages; tests arrange a pass
    // here as the template page would have.
    CBkWizPass& Pass() { return m_pass; }
    const CBkWizPass& Pass() const { return m_pass; }

private:
    // Goes where the active page's answer says; `next` tells the ordinary direction.
    void Route(int answer, bool next);
    // What Finish writes into the project and the sheet's two flags.
    void WriteFinish();
    // At Finish: a proposed schedule time that has come since the wizard proposed it, or is less
    // than a minute ahead, is moved to the next whole hour at least half an hour away (a schedule
    // at it would start a run at once, beside "Iniciar Backup Ahora"); the final page says so and
    // the wizard stays for Finish again. False when it did.
    bool KeepScheduleAhead();

    // The project the pages build, the wizard's own.
    CBkProject m_project;
    CZkBkConfig m_Config;
    bool m_bEditAfter = false;
    bool m_bStartNow = false;
    Commit m_commit;
    std::function<platform::Time()> m_clock = &platform::Time::Now;

    CBkWizPropMain* m_pageMain;
    CBkWizPropFldType* m_pageFldType;
    CBkWizPropFldLoc* m_pageFldLoc;
    CBkWizPropInclude* m_pageInclude;
    CBkWizPropExclude* m_pageExclude;
    CBkWizPropFldSum* m_pageFldSum;
    CBkWizPropAddFolder* m_pageAddFolder;
    CBkWizPropTarget* m_pageTarget;
    CBkWizPropBackupType* m_pageBackupType;
    CBkWizPropFileAttr* m_pageFileAttr;
    CBkWizPropScheduleSel* m_pageScheduleSel;
    CBkWizPropSchedule* m_pageSchedule;
    CBkWizPropScheduleInc* m_pageScheduleInc;
    CBkWizPropSetPwd* m_pageSetPwd;
    CBkWizPropActions* m_pageActions;
    CBkWizPropFinal* m_pageFinal;

    // The handlers, in the order of their rows and pages.
    std::vector<std::unique_ptr<IBkFolderType>> m_lstFolderTypes;
    CBkWizPass m_pass;
    // The template last loaded; its path tells which.
    CBkProjectTemplate m_Template;

    bool m_bIsNT;
    std::vector<CFileTypeGroup> m_templateGroups;
    CFileTypeSelectDialog* m_includeChooser;
    CFileTypeSelectDialog* m_excludeChooser;
    std::vector<CBkWizPage*> m_pages;
    QStackedWidget* m_stack;
    QPushButton* m_back;
    QPushButton* m_next;
    QPushButton* m_finish;
    QPushButton* m_cancel;
};
