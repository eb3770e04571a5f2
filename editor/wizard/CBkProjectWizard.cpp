/*
 * Runs the new-project dialog over its own copies of the project and the configuration. The
 * constructor builds the pages and hands each one the shared project; after that the active page's
 * answer to Next or Back goes through Route, which turns it into a page index for SetActivePage.
 * Finish asks the active page, checks that proposed schedule times are still ahead, writes the
 * last page's choices and the schedule items, then applies the project rules and the caller's
 * commit. A failure after writing puts the project back, so Finish can be pressed again.
 */
#include "editor/wizard/CBkProjectWizard.h"

#include <optional>

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "common/SpanishErrors.h"
#include "common/SystemFolders.h"
#include "editor/wizard/CBkWizPropActions.h"
#include "editor/wizard/CBkWizPropAddFolder.h"
#include "editor/wizard/CBkWizPropBackupType.h"
#include "editor/wizard/CBkWizPropExclude.h"
#include "editor/wizard/CBkWizPropFileAttr.h"
#include "editor/wizard/CBkWizPropFinal.h"
#include "editor/wizard/CBkWizPropFldLoc.h"
#include "editor/wizard/CBkWizPropFldSum.h"
#include "editor/wizard/CBkWizPropFldType.h"
#include "editor/wizard/CBkWizPropInclude.h"
#include "editor/wizard/CBkWizPropMailLoc.h"
#include "editor/wizard/CBkWizPropMain.h"
#include "editor/wizard/CBkWizPropSchedule.h"
#include "editor/wizard/CBkWizPropScheduleInc.h"
#include "editor/wizard/CBkWizPropScheduleSel.h"
#include "editor/wizard/CBkWizPropSetPwd.h"
#include "editor/wizard/CBkWizPropShell.h"
#include "editor/wizard/CBkWizPropTarget.h"
#include "gui/widgets/HelpPages.h"
#include "gui/widgets/MessageBox.h"
#include "gui/widgets/WheelGuard.h"
#include "projects/project/CBkProject.h"
#include "projects/project/CBkScheduleItem.h"
#include "projects/project/ProjectRules.h"

CBkProjectWizard::CBkProjectWizard(const CBkProject& start, const CZkBkConfig& config, QWidget* owner, Commit commit)
    : QDialog(owner), m_project(start), m_Config(config), m_commit(std::move(commit)) {
    gui::GuardWheelOnUnfocusedFields();
    setWindowIcon(QApplication::windowIcon());
    setWindowTitle(QStringLiteral("New project wizard"));
    // A mail the configuration's account cannot send is no default of a new project: every run
    // would fail to send it.
    if (!projects::CheckMailCanBeSent(m_Config.NotifyAccount, m_project.Actions.sNotifyEMail)) {
        // Only the three switches are cleared; the address stays in the project.
        m_project.Actions.bOnErrorEMail = false;
        m_project.Actions.bOnWarningEMail = false;
        m_project.Actions.bOnCompleteEMail = false;
    }
    // A new project without a drive chosen starts on the program's backup folder, the usual
    // choice, not on the first removable drive found (often a floppy drive).
    if (m_project.Target.iTargetType == projects::TargetType::RemovableDrive && m_project.Target.drive.Drive.empty())
        m_project.Target.iTargetType = projects::TargetType::BackupFolder;

    m_templateGroups = CFileTypeSelectDialog::TypeGroups(&m_Config, 0);
    // Both choosers get the address of m_Config, the wizard's copy, so they do not depend on the
    // caller's configuration staying alive.
    m_includeChooser = new CFileTypeSelectDialog(&m_Config, true, this);
    m_includeChooser->BuildTypeGroups();
    m_excludeChooser = new CFileTypeSelectDialog(&m_Config, false, this);
    m_excludeChooser->BuildTypeGroups();

    m_stack = new QStackedWidget;
    auto* rule = new QFrame;
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    m_back = new QPushButton(QStringLiteral("< Atrás"));
    m_next = new QPushButton(QStringLiteral("Siguiente >"));
    m_finish = new QPushButton(QStringLiteral("Finalizar"));
    m_cancel = new QPushButton(QStringLiteral("Cancelar"));
    // In a dialog an auto-default button becomes the default when it gets the focus. Turning that
    // off leaves the choice of what Enter presses to SetWizardButtons.
    for (QPushButton* button : {m_back, m_next, m_finish, m_cancel})
        button->setAutoDefault(false);
    connect(m_back, &QPushButton::clicked, this, &CBkProjectWizard::PressBack);
    connect(m_next, &QPushButton::clicked, this, &CBkProjectWizard::PressNext);
    connect(m_finish, &QPushButton::clicked, this, &CBkProjectWizard::PressFinish);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_back);
    buttons->addWidget(m_next);
    buttons->addWidget(m_finish);
    buttons->addSpacing(10);
    buttons->addWidget(m_cancel);
    buttons->addWidget(gui::AddWindowHelp(this, gui::kHelpWizard));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 10);
    layout->addWidget(m_stack, 1);
    layout->addWidget(rule);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(10, 0, 10, 0);
    buttonRow->addLayout(buttons);
    layout->addLayout(buttonRow);

    // Each page gets what it reads or edits besides the project: the pass's pages the pass, the
    // summary page the two type lists it makes the roots' lists from, the target page the wizard's
    // configuration, the actions page its mail account, the time and password pages the schedule
    // choice.
    AddPage(m_pageMain = new CBkWizPropMain(m_pass));
    AddPage(m_pageFldType = new CBkWizPropFldType(m_pass));
    AddPage(m_pageFldLoc = new CBkWizPropFldLoc(m_pass));
    AddPage(m_pageInclude = new CBkWizPropInclude(m_pass));
    AddPage(m_pageExclude = new CBkWizPropExclude(m_pass));
    AddPage(m_pageFldSum = new CBkWizPropFldSum(m_pass, *m_pageInclude, *m_pageExclude));
    AddPage(m_pageAddFolder = new CBkWizPropAddFolder);
    AddPage(m_pageTarget = new CBkWizPropTarget(m_Config));
    AddPage(m_pageBackupType = new CBkWizPropBackupType);
    AddPage(m_pageFileAttr = new CBkWizPropFileAttr);
    AddPage(m_pageScheduleSel = new CBkWizPropScheduleSel);
    AddPage(m_pageSchedule = new CBkWizPropSchedule(m_pageScheduleSel->GetChoice()));
    AddPage(m_pageScheduleInc = new CBkWizPropScheduleInc);
    AddPage(m_pageSetPwd = new CBkWizPropSetPwd(m_pageScheduleSel->GetChoice()));
    AddPage(m_pageActions = new CBkWizPropActions(m_Config.NotifyAccount));
    AddPage(m_pageFinal = new CBkWizPropFinal);

    // The platform answers "NT", so the registry handler (for systems that are not) never joins.
    m_bIsNT = common::IsWinNT();
    m_lstFolderTypes.push_back(std::make_unique<CBkWizPropMailLoc>());
    m_lstFolderTypes.push_back(std::make_unique<CBkWizPropShell>());
    // This has to follow the sixteen fixed pages, so that a page added by a handler gets index 16
    // (kFirstHandlerPage) or higher.
    for (const std::unique_ptr<IBkFolderType>& handler : m_lstFolderTypes)
        handler->AddToSheet(this);

    setMinimumSize(600, 420);
    // Comes last because it calls the page's OnSetActive, and by then the pages, groups and
    // handlers are all in place.
    SetActivePage(kPageMain);
}

// The handlers' pages go with m_lstFolderTypes, before the dialog deletes its other children.
CBkProjectWizard::~CBkProjectWizard() = default;

// The sheet and project pointers are set here, after the page's constructor has run, so a page
// cannot use them while it is being built. The stack and m_pages grow together, which lets
// GetActiveIndex give the stack's index and GetPage use it on m_pages.
int CBkProjectWizard::AddPage(CBkWizPage* page) {
    page->m_sheet = this;
    page->m_project = &m_project;
    m_stack->addWidget(page);
    m_pages.push_back(page);
    return static_cast<int>(m_pages.size()) - 1;
}

// Either finish flag puts Finish in the place of Next. For example PSWIZB_BACK |
// PSWIZB_DISABLEDFINISH is 9: Back is enabled, Next is hidden, and Finish is visible but disabled.
void CBkProjectWizard::SetWizardButtons(int flags) {
    const bool finish = (flags & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH)) != 0;
    m_back->setEnabled((flags & PSWIZB_BACK) != 0);
    m_next->setVisible(!finish);
    m_next->setEnabled((flags & PSWIZB_NEXT) != 0);
    m_finish->setVisible(finish);
    m_finish->setEnabled((flags & PSWIZB_FINISH) != 0);
    QPushButton* defaultButton = finish ? m_finish : m_next;
    // A disabled button is not made the default, so with 9 neither of the two is.
    m_next->setDefault(defaultButton == m_next && m_next->isEnabled());
    m_finish->setDefault(defaultButton == m_finish && m_finish->isEnabled());
}

void CBkProjectWizard::SetActivePage(int index) {
    CBkWizPage* page = GetPage(index);
    if (!page)
        return;
    // The page becomes current before OnSetActive runs, so GetActivePage already returns it during
    // that call. An index without a page changes nothing.
    m_stack->setCurrentWidget(page);
    setWindowTitle(page->Caption());
    page->OnSetActive();
}

int CBkProjectWizard::GetActiveIndex() const { return m_stack->currentIndex(); }

int CBkProjectWizard::GetPageCount() const { return static_cast<int>(m_pages.size()); }

CBkWizPage* CBkProjectWizard::GetPage(int index) const {
    return index >= 0 && index < GetPageCount() ? m_pages[static_cast<size_t>(index)] : nullptr;
}

IBkFolderType* CBkProjectWizard::FindFolderType(int id) const {
    // The pass's own handler is asked first, so it wins over another handler in the list with the
    // same id.
    if (m_pass.m_pFolderType && m_pass.m_pFolderType->GetId() == id)
        return m_pass.m_pFolderType;
    for (const std::unique_ptr<IBkFolderType>& handler : m_lstFolderTypes) {
        if (handler->GetId() == id)
            return handler.get();
    }
    return nullptr;
}

// These are the groups made in the constructor, not the include chooser's. Template rows refer to
// them by position, so reordering them would make existing row ids point to other groups.
const std::vector<CFileTypeGroup>& CBkProjectWizard::IncludeGroups() const { return m_templateGroups; }

const std::vector<CFileTypeGroup>& CBkProjectWizard::ExcludeGroups() const { return m_excludeChooser->Groups(); }

const CFileTypeGroup* CBkProjectWizard::IncludeGroupOf(int typeId) const {
    // Id 1002 gives index 2, the third group, and null when there are fewer than three. The test
    // against kGroupIdBase also keeps a negative index from being cast to size_t.
    const int index = typeId - kGroupIdBase;
    const std::vector<CFileTypeGroup>& groups = IncludeGroups();
    return typeId >= kGroupIdBase && index < static_cast<int>(groups.size()) ? &groups[static_cast<size_t>(index)]
                                                                             : nullptr;
}

const CFileTypeGroup* CBkProjectWizard::ExcludeGroupOf(int typeId) const {
    const CFileTypeGroup* include = IncludeGroupOf(typeId);
    if (!include)
        return nullptr;
    // Comparing as QString ignores case for accented letters too, which a byte-by-byte comparison
    // would miss.
    const auto same = [](const std::string& a, const std::string& b) {
        return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
    };
    for (const CFileTypeGroup& group : ExcludeGroups()) {
        // The include group alone decides what is compared: with a template file only the file
        // counts, so a group with the same name but another file is no match.
        if (include->Source.empty() ? same(group.Name, include->Name) : same(group.Source, include->Source))
            return &group;
    }
    return nullptr;
}

const CBkProjectTemplate* CBkProjectWizard::HoldTemplate(const std::string& source) {
    // There is one slot, and the result points into it: a call with another source replaces what
    // an earlier pointer shows. The test for an empty path keeps a blank slot from passing as a
    // loaded template.
    if (!m_Template.path.empty() && m_Template.path == source)
        return &m_Template;
    if (m_Template.Load(source))
        return &m_Template;
    // A template that could not be read is no template: its empty lists must not pass for it.
    m_Template = CBkProjectTemplate();
    return nullptr;
}

void CBkProjectWizard::PressNext() {
    // isHidden tells whether the button itself was hidden, so this also works before the dialog is
    // on screen, when isVisible would be false.
    if (!m_next->isHidden() && m_next->isEnabled())
        Route(GetActivePage()->OnWizardNext(), true);
}

void CBkProjectWizard::PressBack() {
    if (m_back->isEnabled())
        Route(GetActivePage()->OnWizardBack(), false);
}

void CBkProjectWizard::Route(int answer, bool next) {
    if (answer == CBkWizPage::kStay)
        return;
    // From kPageTarget (7) the default answer goes to 8 with Next and to 6 with Back. Back from
    // page 0 gives -1, which has no page, so the wizard stays.
    const int target = answer == CBkWizPage::kDefault ? GetActiveIndex() + (next ? 1 : -1) : answer;
    if (GetPage(target))
        SetActivePage(target);
}

void CBkProjectWizard::PressFinish() {
    if (m_finish->isHidden() || !m_finish->isEnabled() || !GetActivePage()->OnWizardFinish())
        return;
    // Asked before anything is written, so when a time was moved there is nothing to undo.
    if (!KeepScheduleAhead())
        return;
    // WriteFinish appends schedule items, so the copy is needed to go back. Without it, a failed
    // commit followed by a second Finish would leave four items where two were meant.
    const CBkProject beforeFinish(m_project);
    WriteFinish();
    // The project's own rules, over what every page took.
    if (const platform::Status rules = projects::CheckProjectRules(m_project); !rules) {
        m_project = beforeFinish;
        gui::AskMessageBox(QMessageBox::Warning, QStringLiteral("QuentoBackup"),
                           QString::fromStdString(common::SpanishErrorText(rules.GetError())), QMessageBox::Ok, this);
        return;
    }
    // WriteFinish has just set m_bEditAfter from the final page, so this test must come after it.
    // When the editor is to open next, the project is not stored here.
    if (m_commit && !m_bEditAfter) {
        if (const platform::Status stored = m_commit(m_project); !stored) {
            m_project = beforeFinish;
            gui::AskMessageBox(QMessageBox::Critical, QStringLiteral("Error"),
                               QStringLiteral("Error al guardar proyecto:\n") +
                                   QString::fromStdString(common::SpanishErrorText(stored.GetError())),
                               QMessageBox::Ok, this);
            return;
        }
    }
    // Ends exec() with 12325 and not with QDialog's usual accepted value, so callers must compare
    // with ID_WIZFINISH.
    done(ID_WIZFINISH);
}

bool CBkProjectWizard::KeepScheduleAhead() {
    const CBkWizPropScheduleSel::Choice& schedule = m_pageScheduleSel->GetChoice();
    if (!schedule.ScheduleEnabled())
        return true;
    // The clock is read once, so both pages are judged against the same moment.
    const platform::Time now = m_clock();
    std::optional<platform::Time> moved = m_pageSchedule->ProposeAgainIfCome(now);
    if (!schedule.FullOnly()) {
        // The incremental page is asked even when the full backup's time has already moved, so one
        // press corrects both. If both moved, the note shows the incremental time.
        if (const std::optional<platform::Time> incremental = m_pageScheduleInc->ProposeAgainIfCome(now))
            moved = incremental;
    }
    if (!moved)
        return true;
    m_pageFinal->ShowNote(QString::fromUtf8("La hora propuesta para las copias programadas ya llegó o falta menos de "
                                            "un minuto: ahora es a las %1. Pulse <Finalizar> de nuevo para guardar.")
                              .arg(QString::fromStdString(moved->Format("%H:%M"))));
    return false;
}

void CBkProjectWizard::WriteFinish() {
    m_project.Description = m_pageFinal->Description();
    const CBkWizPropScheduleSel::Choice& schedule = m_pageScheduleSel->GetChoice();
    if (schedule.ScheduleEnabled()) {
        CBkScheduleItem full;
        // The full backup's item is added first, and the incremental one follows unless the choice
        // is full only. Without a schedule no item is added and bScheduleEnable keeps the value it
        // had.
        m_pageSchedule->FillScheduleItem(full);
        m_project.AddScheduleItem(full);
        if (!schedule.FullOnly()) {
            CBkScheduleItem incremental;
            m_pageScheduleInc->FillScheduleItem(incremental);
            m_project.AddScheduleItem(incremental);
        }
        m_project.bScheduleEnable = true;
    }
    // Read again at each Finish, so a box changed after a failed attempt counts.
    m_bEditAfter = m_pageFinal->EditAfter();
    m_bStartNow = m_pageFinal->StartNow();
}

// The drives come from the wizard's copy of the configuration, where the target page's detection
// writes them; the caller has to take them over from here.
CBkWizResult CBkProjectWizard::Result() const { return {m_project, m_Config.DiskDrives, m_bEditAfter, m_bStartNow}; }
