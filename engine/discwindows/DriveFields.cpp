/*
 * Lays out the drive box shared by the erase and clear windows and hands back pointers to its
 * parts. The window owns the widgets as their parent, so the pointers are good only while it
 * lives. Texts, picture and button actions are left to the caller.
 */
#include "engine/discwindows/DriveFields.h"

#include "common/widgets/ControlId.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

namespace {

QLineEdit* AddField(QWidget* window, QGridLayout* layout, int row, const char* label, int id) {
    // Columns 1 and 2 are used because column 0 is kept for the picture.
    layout->addWidget(new QLabel(label, window), row, 1);
    auto* field = new QLineEdit(window);
    field->setReadOnly(true);
    common::SetControlId(field, id);
    layout->addWidget(field, row, 2);
    return field;
}

}  // namespace

DriveFields MakeDriveFields(QWidget* window) {
    DriveFields fields;
    // Building the grid on the window also installs it, so the window must not have a layout yet.
    fields.layout = new QGridLayout(window);
    fields.drive = AddField(window, fields.layout, 0, "Unidad", 22071);
    fields.type = AddField(window, fields.layout, 1, "Tipo", 22072);
    fields.capacity = AddField(window, fields.layout, 2, "Capacidad", 22073);
    fields.freeSpace = AddField(window, fields.layout, 3, "Espacio Libre", 22074);
    fields.status = new QLabel("Estado", window);
    common::SetControlId(fields.status, 22070);
    // One row high and three columns wide, so it also runs under the picture column.
    fields.layout->addWidget(fields.status, 4, 0, 1, 3);
    fields.bar = new QProgressBar(window);
    fields.bar->setTextVisible(false);
    common::SetControlId(fields.bar, 22069);
    fields.layout->addWidget(fields.bar, 5, 0, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    fields.start = new QPushButton("Iniciar", window);
    fields.start->setDefault(true);
    common::SetControlId(fields.start, 22068);
    buttons->addWidget(fields.start);
    fields.cancel = new QPushButton("Cancelar", window);
    common::SetControlId(fields.cancel, 2);
    buttons->addWidget(fields.cancel);
    // The button row was made without a parent; the grid takes ownership here.
    fields.layout->addLayout(buttons, 6, 0, 1, 3);
    return fields;
}
