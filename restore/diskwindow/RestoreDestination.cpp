/*
 * Builds the group box that asks where restored files go and turns the answer into a destination
 * string. The constructor creates and wires the widgets, then calls Follow once so that the folder
 * field starts in step with the radio buttons; later toggles call it again. Nothing is checked
 * while the person types: Destination reads the widgets afresh at each call and says what is
 * missing.
 */
#include "restore/diskwindow/RestoreDestination.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

#include "common/PathText.h"
#include "gui/widgets/ControlId.h"

RestoreDestinationBox::RestoreDestinationBox(QWidget* parent) : QGroupBox(QStringLiteral("Restaurar en"), parent) {
    m_original = new QRadioButton(QStringLiteral("Carpetas originales"), this);
    m_other = new QRadioButton(QStringLiteral("Otra carpeta:"), this);
    m_folder = new QLineEdit(this);
    m_browse = new QPushButton(QStringLiteral("..."), this);
    m_browse->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    // Push buttons in a dialog are auto-default in Qt, so without this Enter in the folder field
    // could open the folder chooser.
    m_browse->setAutoDefault(false);
    gui::SetControlId(m_original, kOriginal);
    gui::SetControlId(m_other, kOther);
    gui::SetControlId(m_folder, kFolder);
    gui::SetControlId(m_browse, kBrowse);
    m_original->setChecked(true);
    auto* grid = new QGridLayout(this);
    grid->addWidget(m_original, 0, 0, 1, 3);
    grid->addWidget(m_other, 1, 0);
    grid->addWidget(m_folder, 1, 1);
    grid->addWidget(m_browse, 1, 2);
    // What happens to a file already there, said where the person chooses where the files go.
    auto* note = new QLabel(QString::fromUtf8("Un archivo que ya existe donde se restaura se reemplaza por su versión del "
                                              "backup, también si cambió después del backup; para conservarlo, marque "
                                              "\"Preguntar al Guardar archivos en HDD\" y responda No."),
                            this);
    note->setWordWrap(true);
    gui::SetControlId(note, kReplaceNote);
    m_onlyModified = new QCheckBox(QStringLiteral("Restaurar solo archivos modificados"), this);
    m_onlyModified->setToolTip(QString::fromUtf8("Deja como están los archivos iguales a su versión del backup "
                                                 "(mismo tamaño y fecha)"));
    gui::SetControlId(m_onlyModified, kOnlyModified);
    m_askFirst = new QCheckBox(QStringLiteral("Preguntar al Guardar archivos en HDD"), this);
    m_askFirst->setToolTip(QString::fromUtf8("Pregunta antes de reemplazar cada archivo que ya existe: "
                                             "responda No para conservar el suyo"));
    gui::SetControlId(m_askFirst, kAskFirst);
    grid->addWidget(note, 2, 0, 1, 3);
    grid->addWidget(m_onlyModified, 3, 0, 1, 3);
    grid->addWidget(m_askFirst, 4, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    // One connection is enough: sibling radio buttons exclude each other, so picking either of
    // them toggles m_other.
    connect(m_other, &QRadioButton::toggled, this, [this] { Follow(); });
    connect(m_browse, &QPushButton::clicked, this, [this] {
        // Cancelling the chooser returns an empty string, which leaves the typed folder as it was.
        const QString chosen = QFileDialog::getExistingDirectory(this, QStringLiteral("Restaurar en otra carpeta"), m_folder->text());
        if (!chosen.isEmpty())
            m_folder->setText(chosen);
    });
    Follow();
}

void RestoreDestinationBox::Follow() {
    m_folder->setEnabled(m_other->isChecked());
    m_browse->setEnabled(m_other->isChecked());
}

// The output is cleared first, so the original-folders choice and a refusal both leave it empty;
// the return value tells them apart. `problem` is written just on refusal.
bool RestoreDestinationBox::Destination(std::string& destination, QString& problem) const {
    destination.clear();
    if (!m_original->isChecked() && m_other->isChecked()) {
        const std::string folder = m_folder->text().trimmed().toStdString();
        // With the trimming above, "  /mnt/datos " is taken as "/mnt/datos", while "datos" and
        // blanks are refused. The empty test must come before front(), which is undefined on an
        // empty string. Whether the folder exists is not checked here.
        if (folder.empty() || folder.front() != '/') {
            problem = QStringLiteral("Elija la carpeta en la que restaurar (una ruta completa, que empiece por /).");
            return false;
        }
        destination = common::AddBackslash(folder);
    }
    return true;
}
