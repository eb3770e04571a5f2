/*
 * Builds a tab dialog in steps: the private constructor makes the controls shared by all forms, a
 * public one then adds its page or shows the empty text, and Finish fills the pages and places the
 * window. OK passes through SaveAllPages and stays open when a page reports failure. Accepting,
 * rejecting and destruction all reach CloseAllPages, which closes the pages a single time.
 */
#include "restore/archives/CArchivePropDlg.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/widgets/CTabPageCtrl.h"
#include "gui/widgets/ControlId.h"
#include "gui/widgets/WindowLayout.h"
#include "restore/archives/CArchivePropFile.h"
#include "restore/archives/CArchivePropProject.h"

CArchivePropDlg::CArchivePropDlg(QWidget* parent) : QDialog(parent) {
    setWindowIcon(QApplication::windowIcon());
    m_empty = new QLabel(QStringLiteral("No hay propiedades disponibles"), this);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->hide();
    gui::SetControlId(m_empty, 1215);
    m_tabs = new CTabPageCtrl(this);
    gui::SetControlId(m_tabs, 1206);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    gui::SetControlId(ok, 1);
    auto* cancel = new QPushButton(QStringLiteral("Cancelar"), this);
    gui::SetControlId(cancel, 2);
    m_apply = new QPushButton(QStringLiteral("Aplicar"), this);
    m_apply->hide();
    m_apply->setEnabled(false);
    gui::SetControlId(m_apply, 1207);
    connect(ok, &QPushButton::clicked, this, &CArchivePropDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CArchivePropDlg::reject);
    connect(m_apply, &QPushButton::clicked, this, [this] {
        if (SaveAllPages())
            m_apply->setEnabled(false);
    });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(m_apply);
    auto* layout = new QVBoxLayout(this);
    // Both widgets get the same stretch because just one of them is visible in a finished dialog;
    // a hidden widget takes no room in the layout.
    layout->addWidget(m_empty, 1);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(buttons);
    ok->setFocus();
}

CArchivePropDlg::CArchivePropDlg(const QString& caption, QWidget* parent) : CArchivePropDlg(parent) {
    m_tabs->hide();
    m_empty->show();
    m_empty->setMinimumSize(300, 120);
    setWindowTitle(caption);
    Finish();
}

CArchivePropDlg::CArchivePropDlg(std::shared_ptr<CBkArchiveRecord> archive, QWidget* parent, CLogFile* log)
    : CArchivePropDlg(parent) {
    AddPage(new CArchivePropFile(this, std::move(archive), log));
    setWindowTitle(QStringLiteral("Archive File Properties"));
    Finish();
}

CArchivePropDlg::CArchivePropDlg(std::shared_ptr<CBkProjectArchives> group, QWidget* parent, CLogFile* log)
    : CArchivePropDlg(parent) {
    AddPage(new CArchivePropProject(this, std::move(group), log));
    setWindowTitle(QStringLiteral("Archive Project Properties"));
    Finish();
}

// Covers a dialog destroyed without OK or Cancel. This body runs before the base class deletes the
// child widgets, so the pages can still be called.
CArchivePropDlg::~CArchivePropDlg() { CloseAllPages(); }

void CArchivePropDlg::AddPage(CPropBkShape* page) {
    m_tabs->AddPage(page, QStringLiteral("General"));
    m_pages.push_back(page);
}

void CArchivePropDlg::Finish() {
    for (CPropBkShape* page : m_pages) {
        // Loading a page also starts its worker, so the dialog may appear while sizes are still
        // being summed.
        page->SaveData(false);
        page->setEnabled(true);
    }
    if (!m_pages.empty())
        m_tabs->SelectPage(0);
    gui::PlaceDialog(this, parentWidget());
}

bool CArchivePropDlg::SaveAllPages() {
    bool saved = true;
    // SaveData stands left of &&, so the pages after a failed one are still saved; the result is
    // true only when each of them succeeded.
    for (CPropBkShape* page : m_pages)
        saved = page->SaveData(true) && saved;
    // An OK without any edit gets here too, so the caller may refresh an item that did not change.
    if (saved)
        m_changed = true;
    return saved;
}

void CArchivePropDlg::CloseAllPages() {
    // The destructor comes here again after accept or reject has closed the pages; the flag turns
    // that second call into nothing.
    if (m_closed)
        return;
    m_closed = true;
    for (CPropBkShape* page : m_pages)
        page->ZkCloseWindow();
}

void CArchivePropDlg::accept() {
    // Leaving before CloseAllPages keeps the pages and their workers going, so the user can try
    // again or cancel.
    if (!SaveAllPages())
        return;
    CloseAllPages();
    QDialog::accept();
}

void CArchivePropDlg::reject() {
    CloseAllPages();
    QDialog::reject();
}
