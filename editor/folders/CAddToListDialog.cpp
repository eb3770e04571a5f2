/*
 * Asks with two radio buttons how a file joins a list and turns the answer into a mask. The
 * constructor derives the type mask from the file name, and that mask decides which button is
 * offered and checked first. Choice and Mask read the buttons each time they are called, so the
 * dialog must still exist when the caller asks.
 */
#include "editor/folders/CAddToListDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "common/PathText.h"
#include "gui/widgets/ControlId.h"
#include "gui/widgets/WindowLayout.h"

CAddToListDialog::CAddToListDialog(bool include, const std::string& fileName, QWidget* parent)
    : QDialog(parent), m_fileName(fileName) {
    setWindowIcon(QApplication::windowIcon());
    setWindowTitle(QStringLiteral("Añadir %1 lista de archivos").arg(include ? QStringLiteral("include") : QStringLiteral("exclude")));
    const std::string extension = common::GetFileExt(fileName);
    // An extension ".txt" gives "*.txt". Without an extension the mask stays empty, which the end
    // of the constructor takes as having no type to offer.
    if (!extension.empty())
        m_typeMask = "*" + extension;

    auto* group = new QGroupBox(QStringLiteral(" Elige cómo añadir un archivo"), this);
    // Both buttons have the group box as parent, which is what makes them exclude each other.
    m_asType = new QRadioButton(QStringLiteral("Como tipo de archivo (%1)").arg(QString::fromStdString(m_typeMask)), group);
    m_asName = new QRadioButton(QStringLiteral("Como nombre de archivo concreto (%1)").arg(QString::fromStdString(fileName)), group);
    gui::SetControlId(m_asType, kAsType);
    gui::SetControlId(m_asName, kAsName);
    auto* radios = new QVBoxLayout(group);
    radios->addWidget(m_asType);
    radios->addWidget(m_asName);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);

    if (m_typeMask.empty()) {
        // No type to offer: "*" would take (or leave out) every file of the folder.
        m_asType->setEnabled(false);
        m_asName->setChecked(true);
        m_asName->setFocus();
    } else {
        m_asType->setChecked(true);
        m_asType->setFocus();
    }
    // The parent may be a page inside a window, so the dialog is placed over the parent's
    // top-level window.
    gui::PlaceDialog(this, parent ? parent->window() : nullptr);
}

// Asking one button is enough: if the name is not checked, the type is.
int CAddToListDialog::Choice() const { return m_asName->isChecked() ? kChooseName : kChooseType; }

std::string CAddToListDialog::Mask() const { return Choice() == kChooseName ? m_fileName : m_typeMask; }
