/*
 * Edits two settings of the sheet's copy: the free space check and the folder for disk images. The
 * folder can be typed or picked in a browser, and both ways end in the same text field, which
 * OnOK() reads. The check and the store both take the folder through TypedImageFolder(), so what
 * was checked is exactly what is stored.
 */
#include "shell/settings/CExtCDWriterPropPage.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "common/PathText.h"
#include "common/SpanishErrors.h"
#include "gui/widgets/CFolderBrowser.h"
#include "gui/widgets/MessageBox.h"
#include "projects/config/CZkBkConfig.h"
#include "projects/stored/TypedValues.h"
#include "shell/settings/PageControls.h"

using shell::settingspage::WithId;

CExtCDWriterPropPage::CExtCDWriterPropPage(CZkBkConfig* config, QWidget* parent) : CConfigPage(parent), m_config(config) {
    m_checkFreeSpace = WithId(new QCheckBox(QStringLiteral("Comprobar Espacio Libre en el disco CD/DVD antes de crear la Disk Image")),
                              kCheckFreeSpace);
    m_checkFreeSpace->setChecked(config->bCheckFreeSpaceOnCD != 0);
    m_imageFolder = WithId(new QLineEdit(QString::fromStdString(config->sCDStoreDir)), kImageFolder);
    auto* browse = WithId(shell::settingspage::BrowseButton(style()->standardIcon(QStyle::SP_DirOpenIcon)), kBrowse);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(new QLabel(QStringLiteral("Ruta de la Imagen de Disco")));
    folderRow->addWidget(m_imageFolder, 1);
    folderRow->addWidget(browse);
    auto* note = new QLabel(QStringLiteral(
        "Nota: El siguiente CD / DVD solo se solicitará en modo de Copia de Seguridad manual.  La tarea programada se "
        "romperá cuando se necesite un segundo CD / DVD para guardar el archivo de Copia de Seguridad.  En el modo "
        "programado, las Copias de Seguridad enormes se pueden guardar en el Disco Duro Local, Disco Duro USB ext, "
        "Carpeta de red, etc."));
    // Without wrapping, the long note would be laid out on one line and force the page to that
    // width.
    note->setWordWrap(true);
    note->setFrameStyle(QFrame::Box | QFrame::Sunken);
    note->setMargin(8);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_checkFreeSpace);
    layout->addLayout(folderRow);
    layout->addWidget(note);
    layout->addStretch();
    // The browser starts from the text in the field, even if it was typed and not yet taken. A
    // chosen folder goes into both the copy and the field, and a cancelled one changes neither.
    // The field has the last word, since OnOK() writes the copy from it.
    connect(browse, &QPushButton::clicked, this, [this] {
        CFolderBrowser browser;
        browser.title = "Select \"\\DiskImage\" folder location";
        browser.folder = m_imageFolder->text().toStdString();
        if (browser.Browse(this) == CFolderBrowser::kChosen) {
            m_config->sCDStoreDir = browser.folder;
            m_imageFolder->setText(QString::fromStdString(browser.folder));
        }
    });
}

// Spaces around the path are removed before AddBackslash() sees it, so a trailing space cannot end
// up between the folder and its separator.
std::string CExtCDWriterPropPage::TypedImageFolder() const {
    return common::AddBackslash(m_imageFolder->text().trimmed().toStdString());
}

// Changes nothing in the configuration. On refusal it tells the reason and selects the whole path,
// ready to be typed over.
bool CExtCDWriterPropPage::CheckValues() {
    const platform::Status full = projects::CheckFullPathSetting(TypedImageFolder(), "La carpeta de imágenes de disco");
    if (full)
        return true;
    gui::AskMessageBox(QMessageBox::Warning, QStringLiteral("Grabador de CD/DVD Incorporado"),
                       QString::fromStdString(common::SpanishErrorText(full.GetError())), QMessageBox::Ok, this);
    m_imageFolder->setFocus();
    m_imageFolder->selectAll();
    return false;
}

// The check is repeated here so that the method keeps its promise when called without the sheet's
// earlier round of checks. It comes before the first write, so a refused folder leaves the tick
// box's setting untouched too.
bool CExtCDWriterPropPage::OnOK() {
    if (!CheckValues())
        return false;
    const std::string imageFolder = TypedImageFolder();
    m_config->bCheckFreeSpaceOnCD = m_checkFreeSpace->isChecked() ? 1 : 0;
    m_config->sCDStoreDir = imageFolder;
    // The field takes the stored form, so if the sheet stays open after a failed store it shows
    // the path the copy really holds.
    m_imageFolder->setText(QString::fromStdString(m_config->sCDStoreDir));
    return true;
}
