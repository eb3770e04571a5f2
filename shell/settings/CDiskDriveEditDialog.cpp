/*
 * Edits a private copy of one configured drive and hands it back only when OK succeeds. The
 * constructor spreads the drive over the controls, ticking the auto-detect box greys the ones that
 * detection decides, and accept() gathers them again. The size is the one value that can be
 * refused, so it is read before anything is stored. The caller reads Drive() and UseAsDefault()
 * after exec() reports acceptance.
 */
#include "shell/settings/CDiskDriveEditDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/FilesFolders.h"
#include "common/SizeDateText.h"
#include "common/SpanishErrors.h"
#include "common/TimeSizeSystem.h"
#include "gui/widgets/DialogButtons.h"
#include "gui/widgets/DriveControls.h"
#include "gui/widgets/MessageBox.h"
#include "gui/widgets/WindowLayout.h"
#include "platform/core/DriveLabel.h"
#include "shell/settings/PageControls.h"

using shell::settingspage::WithId;

namespace {

// Both sizes count a megabyte as 1,048,576 bytes: 550 × 1,048,576 = 576,716,800.
constexpr uint64_t kCdDirectSize = 576716800;  // 550 MB
constexpr uint64_t kCdSize = 681574400;        // 650 MB

}  // namespace

CDiskDriveEditDialog::CDiskDriveEditDialog(const QString& caption, const CDiskDrive& drive, bool useAsDefault,
                                           QWidget* owner)
    : QDialog(owner), m_drive(drive), m_useAsDefault(useAsDefault) {
    setWindowTitle(caption);
    std::string driveText = drive.Name();
    // The label follows the name only when the drive has a root and a label: one labelled BACKUP
    // gets " [BACKUP]" after its name.
    if (const std::string label = platform::GetDriveLabel(drive.GetCurrentRoot()); !label.empty() && !drive.GetCurrentRoot().empty())
        driveText += " [" + label + "]";
    auto* driveEdit = WithId(new QLineEdit(QString::fromStdString(driveText)), kDrive);
    auto* typeEdit = WithId(new QLineEdit(QString::fromStdString(common::GetDriveTypeName(static_cast<int>(drive.DriveType)))), kType);
    driveEdit->setEnabled(false);
    typeEdit->setEnabled(false);
    m_size = WithId(new QComboBox, kSize);
    gui::FillDriveSizes(m_size);
    m_size->setEditText(gui::DriveSizeText(drive.Size));
    m_default = WithId(new QCheckBox(QStringLiteral("Usar como Predeterminado")), kUseAsDefault);
    m_default->setChecked(useAsDefault);
    m_directWrite = WithId(new QCheckBox(QStringLiteral("Escritura Directa")), kDirectWrite);
    m_directWrite->setChecked(drive.DirectWrite == 1);
    m_enabled = WithId(new QCheckBox(QStringLiteral("Habilitado")), kEnabled);
    // Disabled and AutoDetectOff are stored as negatives but shown as positives: a stored 1 leaves
    // the box unticked, and accept() turns them back the same way.
    m_enabled->setChecked(drive.Disabled != 1);
    m_autoDetect = WithId(new QCheckBox(QStringLiteral("Auto detectar")), kAutoDetect);
    m_autoDetect->setChecked(drive.AutoDetectOff != 1);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Letra de Unidad"), driveEdit);
    form->addRow(QStringLiteral("Tipo"), typeEdit);
    form->addRow(QStringLiteral("Tamaño"), m_size);
    QDialogButtonBox* buttons = gui::OkCancelButtons(this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    for (QCheckBox* check : {m_directWrite, m_enabled, m_autoDetect, m_default})
        layout->addWidget(check);
    layout->addWidget(buttons);

    connect(m_autoDetect, &QCheckBox::toggled, this, [this] { FollowAutoDetect(); });
    // clicked, unlike toggled, fires only for the user's own action, so filling the box from the
    // drive never replaces the drive's stored size.
    connect(m_directWrite, &QCheckBox::clicked, this, [this](bool on) {
        if (m_drive.DriveType == platform::DriveType::CdRom)
            m_size->setEditText(QString::fromStdString(common::FormatSizeShort(on ? kCdDirectSize : kCdSize)));
    });
    // The box was set before its signal was connected, so the first greying has to be asked for
    // here.
    FollowAutoDetect();
    setMinimumWidth(360);
    gui::PlaceDialog(this, owner);
}

void CDiskDriveEditDialog::FollowAutoDetect() {
    const bool own = !m_autoDetect->isChecked();
    for (QWidget* control : {static_cast<QWidget*>(m_size), static_cast<QWidget*>(m_directWrite),
                             static_cast<QWidget*>(m_enabled)})
        control->setEnabled(own);
}

// Leaves the dialog open with the size text selected, so typing replaces it at once.
void CDiskDriveEditDialog::Refuse(const QString& text) {
    gui::AskMessageBox(QMessageBox::Warning, QStringLiteral("Edit disk drive properties"), text, QMessageBox::Ok, this);
    m_size->setFocus();
    m_size->lineEdit()->selectAll();
}

// The size is judged together with the direct write tick, since that tick decides whether an
// automatic size is allowed. A refusal returns before m_drive or m_useAsDefault changes. Greyed
// controls are read as well, with whatever they hold.
void CDiskDriveEditDialog::accept() {
    const bool directWrite = m_directWrite->isChecked();
    const platform::Result<int64_t> size = gui::ReadDriveSize(m_size->currentText(), directWrite);
    if (!size)
        return Refuse(QString::fromStdString(common::SpanishErrorText(size.GetError())));
    m_useAsDefault = m_default->isChecked();
    m_drive.DirectWrite = directWrite ? 1 : 0;
    m_drive.Disabled = m_enabled->isChecked() ? 0 : 1;
    m_drive.AutoDetectOff = m_autoDetect->isChecked() ? 0 : 1;
    m_drive.Size = *size;
    QDialog::accept();
}
