/*
 * Asks for a target folder and extract options, working on a private copy of the options. The
 * constructor fills the widgets from the values it is given, OnBrowse can replace the folder text,
 * and accept writes the widgets back to m_options once the folder passes its check. Cancelling
 * skips that step, so Options() then still returns the values passed in.
 */
#include "restore/zipview/CZkBkZipExtractDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "gui/widgets/CFolderBrowser.h"
#include "gui/widgets/ControlId.h"
#include "gui/widgets/MessageBox.h"
#include "gui/widgets/WindowLayout.h"
#include "platform/core/TextParts.h"

CZkBkZipExtractDlg::CZkBkZipExtractDlg(const engine::ZipExtractOptions& options, bool browser, QWidget* owner)
    : QDialog(owner), m_options(options) {
    setWindowTitle(QStringLiteral("Seleccionar Carpeta para Extraer"));
    setWindowIcon(QApplication::windowIcon());
    auto* label = new QLabel(browser ? QStringLiteral("Extraer en la carpeta:") : QStringLiteral("Extraer en la Carpeta:"), this);
    m_folder = new QLineEdit(QString::fromStdString(options.path), this);
    m_folder->setMinimumWidth(300);
    gui::SetControlId(m_folder, 1347);
    label->setBuddy(m_folder);
    auto* browse = new QToolButton(this);
    browse->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    browse->setToolTip(QStringLiteral("Explorar"));
    gui::SetControlId(browse, 1346);
    connect(browse, &QToolButton::clicked, this, &CZkBkZipExtractDlg::OnBrowse);

    auto* group = new QGroupBox(QStringLiteral(" Extraer Archivos "), this);
    // Both radio buttons are children of the group box, which makes them exclude each other. Mode
    // 0 checks this one; any other value checks "Archivos Seleccionados".
    m_all = new QRadioButton(QStringLiteral("Todos los Archivos"), group);
    gui::SetControlId(m_all, 1135);
    m_selected = new QRadioButton(QStringLiteral("Archivos Seleccionados"), group);
    gui::SetControlId(m_selected, 1134);
    (options.mode == 0 ? m_all : m_selected)->setChecked(true);
    auto* radios = new QVBoxLayout(group);
    radios->addWidget(m_all);
    radios->addWidget(m_selected);

    m_overwrite = new QCheckBox(QStringLiteral("Sobreescribir archivos existentes"), this);
    m_overwrite->setChecked(options.overwrite);
    gui::SetControlId(m_overwrite, 1343);
    m_newOnly = new QCheckBox(QStringLiteral("Extraer solo archivos nuevos"), this);
    m_newOnly->setChecked(options.extractNew);
    gui::SetControlId(m_newOnly, 1344);
    m_folders = new QCheckBox(QStringLiteral("Extraer con carpetas"), this);
    m_folders->setChecked(options.folders);
    gui::SetControlId(m_folders, 1345);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    gui::SetControlId(ok, 1);
    // OK goes to the override, so the folder is checked before the dialog can close; as this is
    // the default button, Enter takes the same path.
    connect(ok, &QPushButton::clicked, this, &CZkBkZipExtractDlg::accept);
    auto* cancel = new QPushButton(QStringLiteral("Cancelar"), this);
    gui::SetControlId(cancel, 2);
    connect(cancel, &QPushButton::clicked, this, &CZkBkZipExtractDlg::reject);

    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(m_folder);
    folderRow->addWidget(browse);
    auto* checks = new QVBoxLayout;
    checks->addWidget(m_overwrite);
    checks->addWidget(m_newOnly);
    checks->addWidget(m_folders);
    checks->addStretch();
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch();
    auto* grid = new QGridLayout(this);
    grid->addWidget(label, 0, 0, 1, 2);
    grid->addLayout(folderRow, 1, 0, 1, 2);
    grid->addWidget(group, 2, 0);
    grid->addLayout(checks, 2, 1);
    // The buttons span three rows, so they stay beside the label, the folder row and the options.
    grid->addLayout(buttons, 0, 2, 3, 1);
    gui::PlaceDialog(this, owner);
}

// Browsing starts at the typed text, which is replaced just on kChosen; any other result leaves it
// alone. Nothing reaches m_options until accept.
void CZkBkZipExtractDlg::OnBrowse() {
    CFolderBrowser browser;
    browser.title = "Select folder to extract";
    browser.folder = m_folder->text().toStdString();
    if (browser.Browse(this) == CFolderBrowser::kChosen) m_folder->setText(QString::fromStdString(browser.folder));
}

// Returning without calling QDialog::accept keeps the dialog open, which is how an empty folder is
// refused. The check comes before the first write to m_options, so a refused attempt changes
// nothing in it.
void CZkBkZipExtractDlg::accept() {
    std::string folder = platform::Trimmed(m_folder->text().toStdString());
    if (folder.empty()) {
        gui::AskMessageBox(QMessageBox::Warning, QStringLiteral("QuentoBackup"), QStringLiteral("Enter folder to extract"),
                           QMessageBox::Ok, this);
        m_folder->setFocus();
        return;
    }
    // The stored path ends in a slash: " /tmp/out " becomes "/tmp/out/", and "/" stays as it is.
    // back() relies on the empty check above.
    if (folder.back() != '/') folder += '/';
    m_options.path = folder;
    // Same coding as the constructor reads: 0 for all files, 1 for the selected ones.
    m_options.mode = m_all->isChecked() ? 0 : 1;
    m_options.overwrite = m_overwrite->isChecked();
    m_options.extractNew = m_newOnly->isChecked();
    m_options.folders = m_folders->isChecked();
    QDialog::accept();
}
