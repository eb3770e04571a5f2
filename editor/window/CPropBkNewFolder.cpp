/*
 * Lays out the page from which a root folder is added: an icon beside a wrapped warning, and below
 * them a button whose click goes straight to the editor, so the page keeps no state of its own.
 */
#include "editor/window/CPropBkNewFolder.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "editor/window/CBkProjectDlg.h"
#include "gui/widgets/ControlId.h"

CPropBkNewFolder::CPropBkNewFolder(CBkProjectDlg& editor, QWidget* parent) : CPropBkShape(parent) {
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* picture = new QLabel(this);
    // The style's own icon stands in where the desktop theme has none of this name.
    picture->setPixmap(QIcon::fromTheme(QStringLiteral("folder-new"), style()->standardIcon(QStyle::SP_FileDialogNewFolder))
                           .pixmap(48, 48));
    picture->setAlignment(Qt::AlignTop);
    row->addWidget(picture);
    auto* warning = new QLabel(QStringLiteral("¡ADVERTENCIA! Utilice esta función solo para añadir carpetas raíz.\n\n"
                                              "Otras carpetas las puede agregar mediante el árbol de carpetas."),
                               this);
    warning->setWordWrap(true);
    warning->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    row->addWidget(warning, 1);
    layout->addLayout(row);
    auto* add = new QPushButton(QStringLiteral("Agregar Nueva Carpeta"), this);
    gui::SetControlId(add, kAddButton);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(add);
    buttonRow->addStretch();
    layout->addLayout(buttonRow);
    // Takes the spare height, so the rows stay together at the top of a tall page.
    layout->addStretch();
    connect(add, &QPushButton::clicked, &editor, &CBkProjectDlg::AddRootFolder);
}
