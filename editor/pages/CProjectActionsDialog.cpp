/*
 * Hosts the actions page between OK and Cancel: the constructor hands the page a copy of the
 * actions, and accept copies the page's record back once the page agrees to be left.
 */
#include "editor/pages/CProjectActionsDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QVBoxLayout>

#include "editor/pages/CPropBkActions.h"
#include "gui/widgets/DialogButtons.h"
#include "gui/widgets/WindowLayout.h"

CProjectActionsDialog::CProjectActionsDialog(const CBkProjectActions& actions, QWidget* owner,
                                             const CZkBkNotifyAccount* account)
    : QDialog(owner), m_actions(actions) {
    setWindowTitle(QStringLiteral("Acciones del Proyecto"));
    setWindowIcon(QApplication::windowIcon());
    m_page = new CPropBkActions(this);
    m_page->Actions = actions;
    m_page->MailAccount = account;
    QDialogButtonBox* buttons = gui::OkCancelButtons(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_page);
    layout->addWidget(buttons);
    CPropBkShape::Show(m_page);
    gui::PlaceDialog(this, owner);
}

void CProjectActionsDialog::accept() {
    // A refusal returns before QDialog::accept, so the dialog stays open and m_actions keeps what
    // it had.
    if (!CPropBkShape::Leave(m_page))
        return;
    m_actions = m_page->Actions;
    QDialog::accept();
}
