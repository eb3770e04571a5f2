/*
 * Collects one folder path and a sub-folder flag, and stores them for the caller once OK succeeds.
 * The constructor fills the controls from its arguments and takes the caption and the box's
 * visibility from the mode bits. Browse changes just the text of the edit; accept trims that text,
 * refuses an empty one and asks the optional check before it closes the dialog. A refusal puts the
 * focus back on the edit.
 */
#include "gui/widgets/CBkAddFolderDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QVBoxLayout>

#include "gui/widgets/CFolderBrowser.h"
#include "gui/widgets/CImageButtonWithStyle.h"
#include "gui/widgets/ControlId.h"
#include "gui/widgets/DialogButtons.h"
#include "gui/widgets/MessageBox.h"
#include "gui/widgets/WindowLayout.h"
#include "platform/core/TextParts.h"

CBkAddFolderDlg::CBkAddFolderDlg(unsigned mode, const std::string& path, bool subFolders, QWidget* owner,
                                 FolderCheck check)
    : QDialog(owner), m_folderCheck(std::move(check)), m_path(path), m_subFolders(subFolders) {
    setWindowIcon(QApplication::windowIcon());
    setWindowTitle((mode & kAdd) != 0 ? QStringLiteral("Add Carpeta") : QStringLiteral("Edit Carpet"));

    auto* label = new QLabel(QStringLiteral("Ubicación de la Carpeta"), this);
    m_edit = gui::WithId(new QLineEdit(QString::fromStdString(path), this), kPath);
    m_edit->setMinimumWidth(320);
    label->setBuddy(m_edit);
    m_browse = gui::WithId(new CImageButtonWithStyle(QStringLiteral("Explorar"), this), kBrowse);
    m_browse->SetImage(QIcon::fromTheme(QStringLiteral("folder-open"), style()->standardIcon(QStyle::SP_DirOpenIcon)));
    // Push buttons in a QDialog are auto-default; without this, Enter could open the folder picker
    // instead of pressing the dialog's default button.
    m_browse->setAutoDefault(false);
    m_browse->setToolTip(QStringLiteral("Explorar"));
    connect(m_browse, &QPushButton::clicked, this, &CBkAddFolderDlg::Browse);
    m_check = gui::WithId(new QCheckBox(QStringLiteral("Incluir Sub-Carpetas"), this), kSubFolders);
    m_check->setChecked(subFolders);
    if ((mode & kShowSubFolders) == 0) {
        // The hidden box keeps the tick set above, so accept hands the caller's own subFolders
        // value back.
        m_check->setVisible(false);
        m_check->setEnabled(false);
    }

    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(m_edit, 1);
    pathRow->addWidget(m_browse);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addLayout(pathRow);
    layout->addWidget(m_check);
    layout->addStretch();
    layout->addWidget(gui::OkCancelButtons(this));
    m_edit->setFocus();
    gui::PlaceDialog(this, owner ? owner->window() : nullptr);
}

void CBkAddFolderDlg::Browse() {
    CFolderBrowser browser;
    browser.title = "Seleccionar Ubic Carpet";
    browser.folder = m_edit->text().toStdString();
    // Both a cancel and a choice that is no local folder leave the typed text alone.
    if (browser.Browse(this) == CFolderBrowser::kChosen)
        m_edit->setText(QString::fromStdString(browser.folder));
}

void CBkAddFolderDlg::accept() {
    const std::string typed = platform::Trimmed(m_edit->text().toStdString());
    if (typed.empty()) {
        gui::AskMessageBox(QMessageBox::Warning, QStringLiteral("QuentoBackup"), QStringLiteral("Enter folder path"),
                           QMessageBox::Ok, this);
        m_edit->setFocus();
        return;
    }
    if (m_folderCheck && !m_folderCheck(typed, m_check->isChecked(), this)) {
        m_edit->setFocus();
        return;
    }
    // Stored only after both refusals above, so Path() and SubFolders() keep the constructor's
    // values until an OK is accepted.
    m_path = typed;
    m_subFolders = m_check->isChecked();
    QDialog::accept();
}
