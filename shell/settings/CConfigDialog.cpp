#include "shell/settings/CConfigDialog.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

#include "common/SpanishErrors.h"
#include "gui/widgets/CTabPageCtrl.h"
#include "gui/widgets/HelpPages.h"
#include "gui/widgets/MessageBox.h"
#include "gui/widgets/WheelGuard.h"
#include "gui/widgets/WindowLayout.h"
#include "shell/settings/CBkStartupPropPage.h"
#include "shell/settings/CDiskDrivesPropPage.h"
#include "shell/settings/CExtCDWriterPropPage.h"
#include "shell/settings/CFileTypesListPropPage.h"
#include "shell/settings/CMainCfgPropPage.h"
#include "shell/settings/CNotityPropPage.h"

CConfigDialog::CConfigDialog(const QString& caption, CZkBkConfig* config, const QIcon& programIcon, QWidget* owner,
                             int firstPage, const StartupPlaces& places, Commit commit,
                             std::vector<shell::MailingProject> mailing)
    : QDialog(owner), m_commit(std::move(commit)) {
    gui::GuardWheelOnUnfocusedFields();
    setWindowTitle(caption);
    setWindowIcon(programIcon);
    m_tabs = new CTabPageCtrl;
    m_templates = new CFileTypesListPropPage(config);
    const std::pair<CConfigPage*, const char*> pages[] = {
        {new CMainCfgPropPage(config), "Parametros Principales"},
        {new CBkStartupPropPage(places), "Inicio"},
        {new CNotityPropPage(config, std::move(mailing)), "Notificar"},
        {m_templates, "Plantillas"},
        {new CDiskDrivesPropPage(config), "Unidades de Disco"},
        {new CExtCDWriterPropPage(config), "Grabador de CD/DVD Incorporado"},
    };
    for (const auto& [page, label] : pages) {
        m_pages.push_back(page);
        m_tabs->AddPage(page, QString::fromUtf8(label));
    }
    m_tabs->SelectPage(firstPage);
    // Every tab's caption shows whole, without the scroll arrows.
    m_tabs->tabBar()->setUsesScrollButtons(false);
    m_tabs->setMinimumWidth(m_tabs->tabBar()->sizeHint().width() + 24);

    auto* icon = new QLabel;
    icon->setFrameStyle(QFrame::Panel | QFrame::Raised);
    icon->setPixmap(programIcon.pixmap(32, 32));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    buttons->addButton(gui::AddWindowHelp(this, gui::kHelpSettings), QDialogButtonBox::HelpRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(icon);
    bottom->addWidget(buttons, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(bottom);
    gui::PlaceDialog(this, owner);
}

bool CConfigDialog::IsChanged() const {
    return m_templates->IsChanged();
}

void CConfigDialog::accept() {
    // Every page's check before any page takes or does anything: a refusal leaves the stored and
    // the live configuration as they were.
    for (size_t i = 0; i < m_pages.size(); ++i) {
        if (!m_pages[i]->CheckValues()) {
            m_tabs->SelectPage(static_cast<int>(i));
            return;
        }
    }
    // The start-up page changes the desktop's entries at once: it goes last, once every value of
    // the other pages was taken, so that a refused value leaves no entry changed.
    for (const int i : {0, 2, 3, 4, 5}) {
        if (!m_pages[static_cast<size_t>(i)]->OnOK()) {
            m_tabs->SelectPage(i);
            return;
        }
    }
    if (m_commit) {
        if (const platform::Status committed = m_commit(); !committed) {
            // Nothing of this OK stays written: what the pages wrote goes back as it was.
            QString told = QStringLiteral("No se pudo guardar la configuración:\n") +
                           QString::fromStdString(common::SpanishErrorText(committed.GetError()));
            for (auto page = m_pages.rbegin(); page != m_pages.rend(); ++page)
                if (const platform::Status undone = (*page)->UndoOK(); !undone)
                    told += QStringLiteral("\n\nNo se pudo dejar como estaba:\n") +
                            QString::fromStdString(common::SpanishErrorText(undone.GetError()));
            gui::AskMessageBox(QMessageBox::Critical, windowTitle(), told, QMessageBox::Ok, this);
            return;
        }
    }
    // The new configuration is stored and in force: an entry that could not be changed was told,
    // and the sheet closes on the new configuration whole (Cancel could no longer undo it).
    (void)m_pages[1]->OnOK();
    QDialog::accept();
}
