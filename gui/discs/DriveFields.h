#pragma once
// The drive box of the erase and clear windows: the picture of the drive's type, then "Unidad", "Tipo",
// "Capacidad" and "Espacio Libre" with read-only fields (controls 22071 to 22074), the status line
// "Estado" (22070), the bar (22069) and the buttons "Iniciar" (22068, the default) and "Cancelar" (2).

#include "engine/discs/DriveFacts.h"

#include <QIcon>
#include <QWidget>

#include <string>

class QGridLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

struct DriveFields {
    QLabel* picture = nullptr;  // the drive type's picture, once shown
    QLineEdit* drive = nullptr;
    QLineEdit* type = nullptr;
    QLineEdit* capacity = nullptr;
    QLineEdit* freeSpace = nullptr;
    QLabel* status = nullptr;
    QProgressBar* bar = nullptr;
    QPushButton* start = nullptr;
    QPushButton* cancel = nullptr;
    QGridLayout* layout = nullptr;
};

// The picture of a drive type's image index (engine::DriveImageIndex); none for an index outside them.
inline constexpr int kDriveTypeIcons = 6;
QIcon DriveTypeIcon(int imageIndex, const QWidget* window);

// Builds the box in `window`, leaving the picture's place (row 0, column 0) empty.
DriveFields MakeDriveFields(QWidget* window);

// Fills the box: the drive with its label, its type and its picture, the capacity and free space.
void ShowDrive(DriveFields& fields, const engine::DriveFacts& facts, const std::string& capacityText,
               const std::string& freeText);
