/*
 * Shows the mask, description and options of one file type, and on OK checks the texts and stores
 * them in the dialog's own copy of the type. The constructor fills the controls from the item;
 * accept reads them back, and a failed check goes through Refuse and returns without closing.
 * m_item changes only after the checks have passed, so a cancelled dialog still holds the type it
 * was given. The list is only searched for duplicates and must live as long as OK can be pressed.
 */
#include "gui/filetypes/CFileTypeEditDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/SpanishErrors.h"
#include "gui/filetypes/CPropBkFileOptions.h"
#include "gui/widgets/DialogButtons.h"
#include "gui/widgets/ControlId.h"
#include "gui/widgets/MessageBox.h"
#include "gui/widgets/WindowLayout.h"
#include "platform/core/TextParts.h"
#include "projects/filetypes/FileMask.h"
#include "projects/stored/TypedValues.h"

CFileTypeEditDialog::CFileTypeEditDialog(const QString& caption, const CBkFileType& item, const CBkFileTypeList* list,
                                         int index, bool showOptions, QWidget* owner)
    : QDialog(owner), m_list(list), m_index(index), m_showOptions(showOptions), m_item(item) {
    setWindowTitle(caption);
    m_extension = new QLineEdit(QString::fromStdString(item.mask));
    gui::SetControlId(m_extension, kExtension);
    m_description = new QLineEdit(QString::fromStdString(item.description));
    gui::SetControlId(m_description, kDescription);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Extensión"), m_extension);
    form->addRow(QStringLiteral("Descripción"), m_description);

    m_options = new CPropBkFileOptions(this);
    m_options->setEnabled(true);
    // uFileOptions carries the flags to and from the options control: SaveData(false) follows a
    // write to it, and accept calls SaveData(true) before reading it.
    m_options->uFileOptions = static_cast<uint32_t>(item.flags);
    m_options->SaveData(false);
    m_options->setVisible(showOptions);

    QDialogButtonBox* buttons = gui::OkCancelButtons(this);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_options);
    layout->addStretch();
    layout->addWidget(buttons);
    m_extension->selectAll();
    m_extension->setFocus();
    gui::PlaceDialog(this, owner);
}

void CFileTypeEditDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    m_extension->setFocus();
    m_extension->selectAll();
}

// Leaves the focus in the mask field; accept moves it on when the description is at fault.
void CFileTypeEditDialog::Refuse(const QString& text) {
    const QString caption = m_index == -1 ? QStringLiteral("Add new file type") : QStringLiteral("Edit file type");
    gui::AskMessageBox(QMessageBox::Warning, caption, text, QMessageBox::Ok, this);
    m_extension->setFocus();
    m_extension->selectAll();
}

void CFileTypeEditDialog::accept() {
    const std::string mask = projects::TypedMask(platform::Trimmed(m_extension->text().toStdString()));
    m_extension->setText(QString::fromStdString(mask));
    switch (projects::CheckTypeMask(mask)) {
    case projects::TypeMaskCheck::Empty:
        return Refuse(QStringLiteral("Ingresa Extensión!"));
    case projects::TypeMaskCheck::Malformed:
        return Refuse(QStringLiteral("Error Extensión!"));
    case projects::TypeMaskCheck::Ok:
        break;
    }
    if (const platform::Status typed = projects::CheckFileTypeText(mask, "La extensión"); !typed)
        return Refuse(QString::fromStdString(common::SpanishErrorText(typed.GetError())));
    const std::string description = m_description->text().toStdString();
    if (const platform::Status typed = projects::CheckFileTypeText(description, "La descripción"); !typed) {
        Refuse(QString::fromStdString(common::SpanishErrorText(typed.GetError())));
        m_description->setFocus();
        m_description->selectAll();
        return;
    }
    const int found = m_list ? m_list->Find(mask) : -1;
    // An edited type may keep its own mask: with m_index 2, a match at 2 passes and a match at 0
    // is refused. For a new type any match is refused.
    if (found != -1 && (m_index == -1 || found != m_index))
        return Refuse(QStringLiteral("Esta extensión ya existe! Ingrese una nueva"));
    m_options->SaveData(true);
    // A file's own name stays that name alone while its text is kept.
    const int32_t exactName = mask == m_item.mask ? (m_item.flags & CBkFileType::kExactName) : 0;
    // Overwritten only now, because exactName above compares the new mask with the old one.
    m_item.mask = mask;
    m_item.description = description;
    // The kExactName bit comes only from the old type, whatever the options control holds, and it
    // is kept even when the options are hidden and the other bits become 0.
    m_item.flags = (m_showOptions ? static_cast<int32_t>(m_options->uFileOptions) & ~CBkFileType::kExactName : 0) | exactName;
    QDialog::accept();
}
