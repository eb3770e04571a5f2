#pragma once
// The drive box of the erase and clear windows: the drive's picture, then "Unidad", "Tipo",
// "Capacidad" and "Espacio Libre" with read-only fields (controls 22071 to 22074), the status line
// "Estado" (22070), the bar (22069) and the buttons "Iniciar" (22068, the default) and "Cancelar" (2).

#include <QWidget>

class QGridLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

struct DriveFields {
    QLabel* picture = nullptr;  // filled in by the window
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

// Builds the box in `window`, leaving the picture's place (row 0, column 0) empty.
DriveFields MakeDriveFields(QWidget* window);
