/*
 * Edits where a project's backup goes: a removable drive, the configuration's backup folder or a
 * folder the person chooses. One set of controls serves the three kinds, and ShowKindControls
 * decides which of them show. Loading copies Target into the controls and its drive into m_drive,
 * the working record; choosing another drive replaces m_drive. Saving builds a new target from
 * m_drive and the controls, checks it when it differs from the one loaded, and only then writes
 * Target. The host must load before it saves, since the save compares with m_loadedTarget and
 * m_shownSizeText.
 */
#include "editor/pages/CPropBkTarget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>

#include "common/FilesFolders.h"
#include "common/SpanishErrors.h"
#include "common/TimeSizeSystem.h"
#include "gui/widgets/CFolderBrowser.h"
#include "gui/widgets/CImageButtonWithStyle.h"
#include "gui/widgets/ControlId.h"
#include "gui/widgets/DriveControls.h"
#include "gui/widgets/MessageBox.h"
#include "gui/widgets/StoredText.h"
#include "platform/core/DriveLabel.h"
#include "projects/config/CZkBkConfig.h"
#include "projects/stored/TypedValues.h"

using gui::WithId;
using projects::TargetType;

namespace {

// Sizes proposed for a CD drive when the direct-writing tick is clicked: 550 * 1048576 = 576716800
// with direct writing, 700 * 1048576 = 734003200 without.
constexpr int64_t kCdDirectSize = 576716800;  // 550 MB
constexpr int64_t kCdSize = 734003200;        // 700 MB

// Showing a control also enables it, so the rules that lock size or direct writing must run after
// this call.
void ShowControl(QWidget* control, bool shown) {
    control->setEnabled(shown);
    control->setVisible(shown);
}

// The drive as the list names it: its mount point or device, with the medium's label when it is
// mounted now and has one. Only a drive on a block device has a label; a network share is not
// looked at, so a share that does not answer cannot hold the window.
QString DriveText(const CDiskDrive& drive) {
    QString text = QString::fromStdString(drive.Name());
    if (drive.DriveType != platform::DriveType::Removable && drive.DriveType != platform::DriveType::Fixed &&
        drive.DriveType != platform::DriveType::CdRom)
        return text;
    const std::string root = drive.GetCurrentRoot();
    if (root.empty())
        return text;
    if (const std::string label = platform::GetDriveLabel(root); !label.empty())
        text += QStringLiteral(" [") + QString::fromStdString(label) + QStringLiteral("]");
    return text;
}

// A check box that stands for "field == 1" changes the field only when the person changed the tick,
// so a number the page does not show comes back as it was.
void TakeCheck(int32_t& field, bool ticked) {
    // With a stored 2 the box shows unticked: left alone, false equals (2 == 1) and the 2 stays;
    // ticked, the field becomes 1. A stored 1 that is unticked becomes 0.
    if (ticked != (field == 1))
        field = ticked ? 1 : 0;
}

}  // namespace

// Builds the controls of all three kinds whatever kindsMask says; the mask limits the entries of
// the kind list and whether the local copy check can show. A null config is allowed: the drive
// list then stays empty and the backup folder shows blank.
CPropBkTarget::CPropBkTarget(CZkBkConfig* config, QWidget* parent, unsigned kindsMask)
    : CPropBkShape(parent), m_config(config), m_kindsMask(kindsMask) {
    m_kind = WithId(new QComboBox, kTargetKind);
    // Each entry carries its TargetType as data, so finding or reading the kind does not depend on
    // which entries are offered or on their order.
    if (kindsMask & kOfferRemovable)
        m_kind->addItem(QStringLiteral("Unid. Extraíble"), static_cast<int>(TargetType::RemovableDrive));
    if (kindsMask & kOfferBackupFolder)
        m_kind->addItem(QStringLiteral("En Disco Local"), static_cast<int>(TargetType::BackupFolder));
    if (kindsMask & kOfferFolder)
        m_kind->addItem(QStringLiteral("Carpeta en Disco Local, Red, etc..."), static_cast<int>(TargetType::OtherFolder));

    m_defaultOptions = WithId(new QCheckBox(QStringLiteral("Opciones Default")), kDefaultOptions);
    m_driveLabel = WithId(new QLabel(QStringLiteral("Unidad")), kDriveLabel);
    m_driveList = WithId(new QComboBox, kDrive);
    m_driveList->setIconSize(QSize(16, 16));
    m_driveList->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_typeLabel = WithId(new QLabel(QStringLiteral("Tipo")), kTypeLabel);
    m_type = WithId(new QLineEdit, kType);
    m_type->setReadOnly(true);
    m_sizeLabel = WithId(new QLabel(QStringLiteral("Tamaño")), kSizeLabel);
    m_size = WithId(new QComboBox, kSize);
    gui::FillDriveSizes(m_size);
    m_localCopy = WithId(new QCheckBox(QStringLiteral("Guardar Copia Local")), kLocalCopy);
    m_directWrite = WithId(new QCheckBox(QStringLiteral("Esc. Directa")), kDirectWrite);
    m_autoDetect = WithId(new QCheckBox(QStringLiteral("Auto detectar")), kAutoDetect);
    m_folderLabel = WithId(new QLabel(QStringLiteral("Carpeta")), kFolderLabel);
    m_folder = WithId(new QLineEdit, kFolder);
    auto* browse = new CImageButtonWithStyle(QStringLiteral("..."));
    browse->SetImage(style()->standardIcon(QStyle::SP_DirOpenIcon));
    m_browse = WithId(browse, kBrowse);
    m_note = WithId(new QLabel(QStringLiteral("Nota: La ruta del Backup puede cambiarse desde el menú \"Archivo | Configuración\"")),
                    kNote);
    m_note->setWordWrap(true);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_kind, 0, 0, 1, 3);
    layout->addWidget(m_defaultOptions, 1, 0, 1, 3);
    layout->addWidget(m_driveLabel, 2, 0);
    layout->addWidget(m_driveList, 2, 1, 1, 2);
    layout->addWidget(m_typeLabel, 3, 0);
    layout->addWidget(m_type, 3, 1, 1, 2);
    layout->addWidget(m_sizeLabel, 4, 0);
    layout->addWidget(m_size, 4, 1, 1, 2);
    auto* checks = new QHBoxLayout;
    checks->addWidget(m_directWrite);
    checks->addWidget(m_autoDetect);
    checks->addStretch(1);
    layout->addLayout(checks, 5, 0, 1, 3);
    layout->addWidget(m_folderLabel, 6, 0);
    layout->addWidget(m_folder, 6, 1);
    layout->addWidget(m_browse, 6, 2);
    layout->addWidget(m_note, 7, 0, 1, 3);
    layout->addWidget(m_localCopy, 8, 0, 1, 3);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(9, 1);

    connect(m_kind, &QComboBox::currentIndexChanged, this, [this] { ShowKindControls(SelectedKind()); });
    // activated comes only from the person's choice, not from FillDriveList or setCurrentIndex, so
    // filling the list cannot overwrite m_drive with another drive's properties.
    // TakeDriveProperties must run first, since ShowDriveProperties displays m_drive.
    connect(m_driveList, &QComboBox::activated, this, [this](int index) {
        TakeDriveProperties(m_driveList->itemData(index).toString());
        ShowDriveProperties();
    });
    connect(m_defaultOptions, &QCheckBox::clicked, this, [this] { FollowDefaultOptions(); });
    connect(m_autoDetect, &QCheckBox::clicked, this, [this] { FollowAutoDetect(); });
    // clicked is not emitted by setChecked, so loading a record can set this tick without
    // FollowDirectWrite replacing the stored size.
    connect(m_directWrite, &QCheckBox::clicked, this, [this](bool on) { FollowDirectWrite(on); });
    connect(m_browse, &QPushButton::clicked, this, [this] { OnBrowse(); });

    if (m_config)
        m_config->DetectDrives();
    FillDriveList();
    m_kind->setCurrentIndex(0);
    // Called directly because the first entry added to an empty combo box already becomes the
    // current one, so setCurrentIndex(0) changes nothing and sends no signal.
    ShowKindControls(SelectedKind());
}

// Widens the page so that the folder field can show path whole, up to limit pixels for the field.
// The cost of the frame is found by asking the style for the text area inside a 1000-pixel frame
// and taking the difference. If that area is 994 wide and there are no text margins, chrome is 6 +
// 4 = 10; a 300-pixel path then needs 310, and with 60-pixel labels and a spacing of 6 the minimum
// width is 60 + 12 + 310 = 382.
void CPropBkTarget::MakeRoomForFolder(const QString& path, int limit) {
    QStyleOptionFrame option;
    option.initFrom(m_folder);
    option.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, m_folder);
    option.rect = QRect(0, 0, 1000, m_folder->sizeHint().height());
    const QMargins margins = m_folder->textMargins();
    // The frame and inner margins, and the two pixels QLineEdit keeps each side of its text.
    const int chrome = option.rect.width() -
                       style()->subElementRect(QStyle::SE_LineEditContents, &option, m_folder).width() +
                       margins.left() + margins.right() + 4;
    const int field = std::min(m_folder->fontMetrics().horizontalAdvance(path) + chrome, limit);
    int labels = 0;
    for (const QLabel* label : {m_driveLabel, m_typeLabel, m_sizeLabel, m_folderLabel})
        labels = std::max(labels, label->sizeHint().width());
    // A negative spacing means that the layout has no single value, so the style is asked; its
    // answer may be negative too, hence the max with 0 below.
    int spacing = static_cast<const QGridLayout*>(layout())->horizontalSpacing();
    if (spacing < 0)
        spacing = style()->layoutSpacing(QSizePolicy::Label, QSizePolicy::LineEdit, Qt::Horizontal, nullptr, this);
    // The field's column has the labels' on its left and the browse button's on its right, a
    // spacing each side (the button is hidden while the backup folder shows).
    setMinimumWidth(labels + 2 * std::max(spacing, 0) + field);
}

// Gives -1 when no entry is current, as after loading a target whose kind is not offered;
// ShowKindControls then hides the controls of every kind, and SaveData keeps the stored kind.
int CPropBkTarget::SelectedKind() const {
    return m_kind->currentIndex() < 0 ? -1 : m_kind->currentData().toInt();
}

// Refills the list from the configuration without the disabled drives. An item's data is the
// drive's Drive value, by which TakeDriveProperties and the load in SaveData find it again; the
// visible text may carry a label and is no key. Clearing loses the selection, so the load selects
// the record's drive afterwards.
void CPropBkTarget::FillDriveList() {
    m_driveList->clear();
    if (!m_config)
        return;
    for (const CDiskDrive& drive : m_config->DiskDrives) {
        if (drive.Disabled != 0)
            continue;
        m_driveList->addItem(gui::DriveIcon(style(), drive.DriveType), DriveText(drive), QString::fromStdString(drive.Drive));
    }
}

// Shows the controls of one kind and fills the folder field, which two kinds share. What was typed
// for the folder kind is put aside in m_typedFolder first: with "/mnt/a/" typed, switching to the
// backup folder shows the configured path, and switching back brings "/mnt/a/" again.
void CPropBkTarget::ShowKindControls(int kind) {
    if (m_shownKind == static_cast<int>(TargetType::OtherFolder))
        m_typedFolder = m_folder->text();
    const bool removable = kind == static_cast<int>(TargetType::RemovableDrive);
    const bool backupFolder = kind == static_cast<int>(TargetType::BackupFolder);
    const bool folder = kind == static_cast<int>(TargetType::OtherFolder);
    for (QWidget* control : {static_cast<QWidget*>(m_defaultOptions), static_cast<QWidget*>(m_driveLabel),
                             static_cast<QWidget*>(m_driveList), static_cast<QWidget*>(m_typeLabel),
                             static_cast<QWidget*>(m_type), static_cast<QWidget*>(m_sizeLabel),
                             static_cast<QWidget*>(m_size), static_cast<QWidget*>(m_directWrite),
                             static_cast<QWidget*>(m_autoDetect)})
        ShowControl(control, removable);
    ShowControl(m_localCopy, (removable || folder) && (m_kindsMask & kOfferLocalCopy));
    ShowControl(m_folderLabel, backupFolder || folder);
    ShowControl(m_folder, backupFolder || folder);
    ShowControl(m_browse, folder);
    ShowControl(m_note, backupFolder);
    // ShowControl has just enabled all the drive controls, so the locks set by the default options
    // and auto-detection are applied again.
    if (removable)
        FollowDefaultOptions();
    if (backupFolder) {
        m_folder->setReadOnly(true);
        m_folder->setText(m_config ? QString::fromStdString(m_config->BackupFolder) : QString());
    } else if (folder) {
        m_folder->setReadOnly(false);
        m_folder->setText(m_typedFolder);
    }
    m_shownKind = kind;
}

// Replaces m_drive as a whole by the configured record of the chosen drive, so the size and flags
// held for the previous drive are dropped.
void CPropBkTarget::TakeDriveProperties(const QString& drive) {
    const std::string name = drive.toStdString();
    if (m_config) {
        for (const CDiskDrive& configured : m_config->DiskDrives) {
            if (configured.Drive == name) {
                m_drive = configured;
                return;
            }
        }
        m_config->CheckDiskDrives(m_drive, false);
    }
}

void CPropBkTarget::ShowDriveProperties() {
    m_type->setText(QString::fromStdString(common::GetDriveTypeName(static_cast<int>(m_drive.DriveType))));
    // Kept exactly as shown, so that SaveData can tell an untouched size from an edited one.
    m_shownSizeText = gui::DriveSizeText(m_drive.Size);
    m_size->setEditText(m_shownSizeText);
    m_directWrite->setChecked(m_drive.DirectWrite == 1);
    // The stored flag is inverted: a value other than 1 shows as ticked.
    m_autoDetect->setChecked(m_drive.AutoDetectOff != 1);
    FollowDefaultOptions();
}

// Decides which drive controls can be edited. Default options lock auto-detection, size and direct
// writing; without them auto-detection is open and, while ticked, locks the other two. Only the
// enabled state changes: the values stay in the controls and SaveData still reads them.
void CPropBkTarget::FollowDefaultOptions() {
    if (m_defaultOptions->isChecked()) {
        for (QWidget* control : {static_cast<QWidget*>(m_autoDetect), static_cast<QWidget*>(m_size),
                                 static_cast<QWidget*>(m_directWrite)})
            control->setEnabled(false);
        return;
    }
    m_autoDetect->setEnabled(true);
    FollowAutoDetect();
}

void CPropBkTarget::FollowAutoDetect() {
    const bool own = !m_autoDetect->isChecked();
    m_size->setEnabled(own);
    m_directWrite->setEnabled(own);
}

// Proposes the CD size that goes with the new tick; for other drive types the size text stays as
// it is.
void CPropBkTarget::FollowDirectWrite(bool on) {
    if (m_drive.DriveType == platform::DriveType::CdRom)
        m_size->setEditText(gui::DriveSizeText(on ? kCdDirectSize : kCdSize));
}

void CPropBkTarget::OnBrowse() {
    CFolderBrowser browser;
    browser.folder = m_folder->text().isEmpty() ? std::string("/") : m_folder->text().toStdString();
    browser.title = "Ubicación nueva carpeta raíz";
    // Any other outcome leaves the field alone. The choice reaches Target only through SaveData.
    if (browser.Browse(this) == CFolderBrowser::kChosen)
        m_folder->setText(QString::fromStdString(browser.folder));
}

void CPropBkTarget::Refuse(const QString& text, QWidget* field, const QString& caption) {
    gui::AskMessageBox(QMessageBox::Warning, caption, text, QMessageBox::Ok, this);
    field->setFocus();
    // Selects the refused text so that typing replaces it. A combo box without a line edit, such
    // as the drive list, only gets the focus.
    if (auto* combo = qobject_cast<QComboBox*>(field); combo && combo->lineEdit())
        combo->lineEdit()->selectAll();
    else if (auto* edit = qobject_cast<QLineEdit*>(field))
        edit->selectAll();
}

// Tells whether a chosen target can be used. The backup folder kind is accepted without a check,
// and so is a target with nothing chosen yet.
platform::Status CPropBkTarget::CheckTarget(const CBkProjectTarget& target) {
    switch (target.iTargetType) {
    case TargetType::OtherFolder:
        if (target.sFolder.empty())
            return {};  // MissingTargetText
        return projects::CheckWritableFolderSetting(target.sFolder, "La carpeta de destino");
    case TargetType::RemovableDrive: {
        if (target.drive.Drive.empty())
            return {};  // MissingTargetText
        // A size above the medium's makes every run fail once the medium is full.
        CDiskDrive medium = target.drive;
        // The medium is read into a copy so that its size can be set against the chosen one. A
        // chosen 700 MB on a 550 MB medium is refused; a chosen 0 passes, as does any size when
        // the medium cannot be read or reports 0.
        if (CZkBkConfig::ReadDriveInfo(medium) && medium.Size > 0 && target.drive.Size > medium.Size)
            return platform::Error("", "", "El tamaño " + gui::DriveSizeText(target.drive.Size).toStdString() +
                                               " es mayor que el del soporte de \"" + target.drive.Drive + "\" (" +
                                               gui::DriveSizeText(medium.Size).toStdString() + ")");
        return {};
    }
    default:
        return {};
    }
}

// Saving works on the copies drive and taken and writes Target and bDrvDefaultProp only at its
// end, so a refusal leaves both as they were. Loading refuses nothing.
bool CPropBkTarget::SaveData(bool save) {
    if (save) {
        const int kind = SelectedKind();
        CDiskDrive drive = m_drive;
        TakeCheck(drive.DirectWrite, m_directWrite->isChecked());
        // The rule of TakeCheck for an inverted flag: a stored 2 shows as ticked and comes back as
        // 2 unless the tick was changed.
        if (m_autoDetect->isChecked() != (drive.AutoDetectOff != 1))
            drive.AutoDetectOff = m_autoDetect->isChecked() ? 0 : 1;
        // Only the removable kind has a size. A size text left as it was shown stands for the size
        // it was shown for (the short form rounds), unless direct writing changed under "Auto".
        if (kind == static_cast<int>(TargetType::RemovableDrive)) {
            // The text is read again when it was edited, or when the stored size is 0 and the
            // direct-writing flag changed, since ReadDriveSize is given that tick. Reading an
            // untouched text in other cases would replace the exact size by its rounded form.
            const bool sizeAsShown = m_size->currentText().trimmed() == m_shownSizeText &&
                                     (drive.Size != 0 || drive.DirectWrite == m_drive.DirectWrite);
            if (!sizeAsShown) {
                const platform::Result<int64_t> size = gui::ReadDriveSize(m_size->currentText(), m_directWrite->isChecked());
                if (!size) {
                    Refuse(QString::fromStdString(common::SpanishErrorText(size.GetError())), m_size,
                           QStringLiteral("Edit disk drive properties"));
                    return false;
                }
                drive.Size = *size;
            }
        }
        CBkProjectTarget taken = Target;
        // With no entry current, the kind the page was given stays.
        if (kind >= 0)
            taken.iTargetType = static_cast<TargetType>(kind);
        taken.bSaveLocalCopy = m_localCopy->isChecked();
        taken.drive = drive;
        if (kind == static_cast<int>(TargetType::OtherFolder)) {
            const std::string typed = gui::TakenText(m_folder->text(), taken.sFolder);
            // Only a changed folder gets the closing slash: "/mnt/a" typed becomes "/mnt/a/". An
            // emptied one stays empty.
            if (typed != taken.sFolder) {
                taken.sFolder = typed;
                if (!taken.sFolder.empty() && taken.sFolder.back() != '/')
                    taken.sFolder += '/';
            }
        }
        // What the page was given goes back as it came; a target the person changed is checked.
        if (!(taken == m_loadedTarget)) {
            // Because an unchanged target skips this check, a project whose drive or folder is
            // away can still be saved.
            if (const platform::Status usable = CheckTarget(taken); !usable) {
                Refuse(QString::fromStdString(common::SpanishErrorText(usable.GetError())),
                       taken.iTargetType == TargetType::OtherFolder ? static_cast<QWidget*>(m_folder)
                                                                    : static_cast<QWidget*>(m_driveList),
                       QStringLiteral("QuentoBackup"));
                return false;
            }
        }
        Target = taken;
        bDrvDefaultProp = m_defaultOptions->isChecked();
        return true;
    }

    m_loadedTarget = Target;
    // The folder is set and m_shownKind reset before ShowKindControls runs; otherwise that call
    // could first copy the field's old text over the folder just loaded.
    m_typedFolder = gui::ShownText(Target.sFolder);
    m_shownKind = -1;
    const int entry = m_kind->findData(static_cast<int>(Target.iTargetType));
    {
        // The signal is held back so that the controls are set up once, by the call below, which
        // also covers an index that does not change. A kind that is not offered gives -1 and
        // clears the selection.
        const QSignalBlocker quiet(m_kind);
        m_kind->setCurrentIndex(entry);
    }
    ShowKindControls(SelectedKind());
    m_localCopy->setChecked(Target.bSaveLocalCopy);
    // Must be set before ShowDriveProperties, which ends in FollowDefaultOptions and reads this
    // tick.
    m_defaultOptions->setChecked(bDrvDefaultProp);
    if (m_config)
        m_config->DetectDrives();
    FillDriveList();
    // A drive that is no longer listed shows no entry; the record keeps its own properties until
    // the person chooses a drive.
    m_driveList->setCurrentIndex(m_driveList->findData(QString::fromStdString(Target.drive.Drive)));
    // Taken from the record and not from the configuration, because the project's own size and
    // flags for a drive may differ from the configured ones.
    m_drive = Target.drive;
    ShowDriveProperties();
    return true;
}

// Gives the prompt for a target that CheckTarget lets pass because nothing is chosen; an empty
// text means that nothing is missing.
QString CPropBkTarget::MissingTargetText(const CBkProjectTarget& target) {
    if (target.iTargetType == TargetType::RemovableDrive && target.drive.Drive.empty())
        return QStringLiteral("Seleccionar una Unidad de Destino.");
    if (target.iTargetType == TargetType::OtherFolder && target.sFolder.empty())
        return QStringLiteral("Seleccionar una Carpeta de Destino.");
    return {};
}
