#pragma once
// The configuration sheet "Configurar Corvane": six pages in a fixed order over the copy of the
// configuration the caller hands it, the program icon framed in the lower-left corner. OK asks
// every page to take its values; a page that refuses one keeps the sheet open on itself. Then the
// caller's commit stores the copy (CQuentoMainDlg::OnConfiguration); a commit that fails is shown
// with its reason and the sheet stays open with what was typed. Window thread only.

#include <functional>
#include <vector>

#include <QDialog>
#include <QIcon>

#include "platform/core/Error.h"
#include "shell/settings/CNotityPropPage.h"
#include "shell/settings/StartupPlaces.h"

class CConfigPage;
class CFileTypesListPropPage;
class CTabPageCtrl;
class CZkBkConfig;

class CConfigDialog : public QDialog {
    Q_OBJECT
public:
    // Stores the copy once every page took its values; a failure's text is shown as it stands.
    using Commit = std::function<platform::Status()>;

    // `config` (not owned) is the copy the pages edit; `places` where the start-up page reads and
    // writes the program's desktop entries; `commit` (when given) runs on OK before the start-up
    // page acts; `mailing` the projects that ask for mail, which the mail account page weighs.
    CConfigDialog(const QString& caption, CZkBkConfig* config, const QIcon& programIcon, QWidget* owner,
                  int firstPage = 0, const StartupPlaces& places = StartupPlaces::ForThisUser(), Commit commit = {},
                  std::vector<shell::MailingProject> mailing = {});

    // Templates were created, removed or written while the sheet was open.
    bool IsChanged() const;
    CTabPageCtrl* Tabs() const { return m_tabs; }
    CConfigPage* Page(int index) const { return m_pages[static_cast<size_t>(index)]; }

    void accept() override;

private:
    CTabPageCtrl* m_tabs;
    std::vector<CConfigPage*> m_pages;
    CFileTypesListPropPage* m_templates;
    Commit m_commit;
};
