/*
 * Builds and fills the drive box that the erase and clear dialogs share. MakeDriveFields creates
 * the controls as children of the window and returns plain pointers to them, so the window owns
 * them and the struct must not be used after it. The caller connects the buttons and sets the
 * bar's range, then passes the same struct to ShowDrive, which adds the picture the first time it
 * has a valid one.
 */
#include "gui/discs/DriveFields.h"

#include "gui/widgets/ControlId.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>

#include <iterator>

namespace {

// Label and field take columns 1 and 2; column 0 stays free for the picture.
QLineEdit* AddField(QWidget* window, QGridLayout* layout, int row, const char* label, int id) {
    layout->addWidget(new QLabel(label, window), row, 1);
    auto* field = new QLineEdit(window);
    field->setReadOnly(true);
    // wide enough for the longest size the fields show, "9999.9 GB  (9 999 999 999 999 bytes)", and
    // a drive's device and model
    field->setMinimumWidth(field->fontMetrics().horizontalAdvance(QStringLiteral("9999.9 GB  (9 999 999 999 999 bytes)")) + 16);
    gui::SetControlId(field, id);
    layout->addWidget(field, row, 2);
    return field;
}

}  // namespace

QIcon DriveTypeIcon(int imageIndex, const QWidget* window) {
    // Removable, fixed, CD/DVD, remote, RAM disk, undetermined (engine::DriveImageIndex).
    static const struct {
        const char* theme;
        QStyle::StandardPixmap fallback;
    } kPictures[kDriveTypeIcons] = {
        {"drive-removable-media", QStyle::SP_DriveFDIcon}, {"drive-harddisk", QStyle::SP_DriveHDIcon},
        {"drive-optical", QStyle::SP_DriveCDIcon},         {"folder-remote", QStyle::SP_DriveNetIcon},
        {"media-flash", QStyle::SP_DriveHDIcon},           {"dialog-question", QStyle::SP_MessageBoxQuestion},
    };
    if (imageIndex < 0 || imageIndex >= kDriveTypeIcons)
        return {};
    // The index picks the row directly, so the table must keep the order of the image indexes: 2
    // gives "drive-optical", with SP_DriveCDIcon from the window's style when the icon theme has
    // no such icon.
    const auto& picture = kPictures[imageIndex];
    return QIcon::fromTheme(picture.theme, window->style()->standardIcon(picture.fallback));
}

DriveFields MakeDriveFields(QWidget* window) {
    DriveFields fields;
    // Giving the window as parent also installs this as its layout, so the window must not have
    // one already.
    fields.layout = new QGridLayout(window);
    fields.drive = AddField(window, fields.layout, 0, "Unidad", 22071);
    fields.type = AddField(window, fields.layout, 1, "Tipo", 22072);
    fields.capacity = AddField(window, fields.layout, 2, "Capacidad", 22073);
    fields.freeSpace = AddField(window, fields.layout, 3, "Espacio Libre", 22074);
    fields.status = new QLabel("Estado", window);
    gui::SetControlId(fields.status, 22070);
    fields.layout->addWidget(fields.status, 4, 0, 1, 3);
    fields.bar = new QProgressBar(window);
    fields.bar->setTextVisible(false);
    gui::SetControlId(fields.bar, 22069);
    fields.layout->addWidget(fields.bar, 5, 0, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    fields.start = new QPushButton("Iniciar", window);
    fields.start->setDefault(true);
    gui::SetControlId(fields.start, 22068);
    buttons->addWidget(fields.start);
    fields.cancel = new QPushButton("Cancelar", window);
    gui::SetControlId(fields.cancel, 2);
    buttons->addWidget(fields.cancel);
    // The button row was created without a parent; adding it here hands it over to the grid.
    fields.layout->addLayout(buttons, 6, 0, 1, 3);
    return fields;
}

void ShowDrive(DriveFields& fields, const engine::DriveFacts& facts, const std::string& capacityText,
               const std::string& freeText) {
    fields.drive->setText(QString::fromStdString(facts.driveText));
    fields.type->setText(QString::fromStdString(facts.typeName));
    fields.capacity->setText(QString::fromStdString(capacityText));
    fields.freeSpace->setText(QString::fromStdString(freeText));
    // The texts are already set at this point. An index outside 0 to 5 only skips the picture, and
    // one shown by an earlier call stays.
    if (facts.imageIndex < 0 || facts.imageIndex >= kDriveTypeIcons)
        return;
    QWidget* window = fields.drive->window();
    // Created once and kept in the caller's struct, which is why `fields` comes by reference;
    // later calls only change the pixmap.
    if (!fields.picture) {
        fields.picture = new QLabel(window);
        fields.picture->setObjectName("drivePicture");
        fields.picture->setFixedSize(16, 16);
        fields.layout->addWidget(fields.picture, 0, 0, Qt::AlignTop);
    }
    fields.picture->setPixmap(DriveTypeIcon(facts.imageIndex, window).pixmap(16, 16));
    // Keeps the index readable on the label, since a pixmap does not tell which type it stands
    // for.
    fields.picture->setProperty("imageIndex", facts.imageIndex);
}
