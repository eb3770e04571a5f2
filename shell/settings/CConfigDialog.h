#pragma once
// The configuration sheet "Configurar Corvane": six pages in a fixed order over the copy of the
// configuration the caller hands it, the program icon framed in the lower-left corner. OK asks
// every page to take its values; a page that refuses one keeps the sheet open on itself. The
// caller assigns the copy back after OK (CQuentoMainDlg::OnConfiguration). Window thread only.

#include <vector>

#include <QDialog>
#include <QIcon>

#include "shell/settings/StartupPlaces.h"

class CConfigPage;
class CFileTypesListPropPage;
class CTabPageCtrl;
class CZkBkConfig;

class CConfigDialog : public QDialog {
    Q_OBJECT
public:
    // `config` (not owned) is the copy the pages edit; `places` where the start-up page reads and
    // writes the program's desktop entries.
    CConfigDialog(const QString& caption, CZkBkConfig* config, const QIcon& programIcon, QWidget* owner,
                  int firstPage = 0, const StartupPlaces& places = StartupPlaces::ForThisUser());

    // Templates were created, removed or written while the sheet was open.
    bool IsChanged() const;
    CTabPageCtrl* Tabs() const { return m_tabs; }
    CConfigPage* Page(int index) const { return m_pages[static_cast<size_t>(index)]; }

    void accept() override;

private:
    CTabPageCtrl* m_tabs;
    std::vector<CConfigPage*> m_pages;
    CFileTypesListPropPage* m_templates;
};
