#pragma once
// "Acciones del Proyecto": the actions page in a dialog of its own, opened by the project page's
// "Acciones" button on a copy of the project's actions. OK takes the page's record (and stays
// open when the page refuses); Cancel leaves the opener's record alone. Window thread only.

#include <QDialog>

#include "projects/project/CBkProjectActions.h"

class CPropBkActions;
struct CZkBkNotifyAccount;

class CProjectActionsDialog : public QDialog {
    Q_OBJECT
public:
    // `account`: the configuration's mail account the e-mails go through (null: none).
    CProjectActionsDialog(const CBkProjectActions& actions, QWidget* owner,
                          const CZkBkNotifyAccount* account = nullptr);

    // After OK: the actions as the person left them; otherwise as given.
    const CBkProjectActions& Actions() const { return m_actions; }
    CPropBkActions* Page() const { return m_page; }

    void accept() override;

private:
    CBkProjectActions m_actions;
    CPropBkActions* m_page;
};
