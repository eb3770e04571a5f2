/*
 * Lists the things a folder pass can start from and translates the chosen row into the pass's
 * mode, type id and include method. The rows are filled once, on the first activation, and each
 * carries its id as item data. OnWizardNext reads that id and the row's position to pick the mode,
 * then returns the page to go to. A double click takes the same route through the sheet's Next.
 */
#include "editor/wizard/CBkWizPropFldType.h"

#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "editor/wizard/CBkProjectWizard.h"
#include "editor/wizard/WizardIcons.h"
#include "gui/widgets/ControlId.h"
#include "gui/widgets/MessageBox.h"

CBkWizPropFldType::CBkWizPropFldType(CBkWizPass& pass, QWidget* parent)
    : CBkWizPage(kDialogId, QStringLiteral("Seleccionar Plantilla de Backup"), parent), m_pass(pass) {
    auto* text = new QLabel(QStringLiteral("Elija qué desea respaldar: un conjunto de carpetas ya preparado, una "
                                           "plantilla con los tipos de archivo de una clase de datos, o los tipos "
                                           "de archivo que usted elija."));
    text->setWordWrap(true);
    m_list = gui::WithId(new QTreeWidget, kList);
    m_list->setHeaderLabels({QStringLiteral("Descripción")});
    m_list->setRootIsDecorated(false);
    m_list->setAllColumnsShowFocus(true);
    m_list->setIconSize(QSize(16, 16));
    m_list->header()->setStretchLastSection(true);
    // An item view receives its mouse events on the viewport, so a filter on the tree widget
    // itself would miss the double clicks.
    m_list->viewport()->installEventFilter(this);
    auto* layout = new QVBoxLayout(Body());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(text);
    layout->addWidget(m_list, 1);
}

void CBkWizPropFldType::FillRows() {
    CBkProjectWizard* sheet = Sheet();
    m_list->clear();
    const auto addRow = [this](const QString& text, const QIcon& icon, int data) {
        auto* row = new QTreeWidgetItem(m_list, {text});
        row->setIcon(0, icon);
        row->setData(0, Qt::UserRole, data);
        return row;
    };
    for (const std::unique_ptr<IBkFolderType>& handler : sheet->FolderTypes()) {
        // The id is the number of rows so far, which is the index this row is about to get: the
        // first handler gets 0, the second 1.
        handler->SetId(m_list->topLevelItemCount());
        addRow(QString::fromStdString(handler->GetName()), editor::WizardIcon(handler->GetIconId()), handler->GetId());
    }
    const std::vector<CFileTypeGroup>& groups = sheet->IncludeGroups();
    // The last group is the registered types', which is no template.
    for (size_t i = 0; i + 1 < groups.size(); ++i)
        addRow(QString::fromStdString(groups[i].Name), editor::WizardIcon(editor::kIconTemplate),
               CBkProjectWizard::kGroupIdBase + static_cast<int>(i));
    // Must stay the last row, since OnWizardNext recognises it by position. Its id is just the row
    // count before it is added, for example 5 after two handlers and three templates.
    QTreeWidgetItem* custom = addRow(QStringLiteral("Seleccionar Tipo de Archivos (Archivos y Templates)"),
                                     editor::WizardIcon(editor::kIconTemplate), m_list->topLevelItemCount());
    m_list->setCurrentItem(custom);
    m_list->setFocus();
}

void CBkWizPropFldType::OnSetActive() {
    // Filling only once keeps the user's selection when the wizard comes back to this page.
    if (!m_filled) {
        FillRows();
        m_filled = true;
    }
    SetWizardButtons(m_list->topLevelItemCount() > 0 ? CBkProjectWizard::PSWIZB_NEXT : 0);
}

int CBkWizPropFldType::OnWizardNext() {
    CBkProjectWizard* sheet = Sheet();
    if (m_list->topLevelItemCount() == 0)
        return kStay;
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty()) {
        gui::AskMessageBox(QMessageBox::Warning, AppTitle(), QStringLiteral("Seleccionar un item."), QMessageBox::Ok,
                           this);
        return kStay;
    }
    QTreeWidgetItem* row = selected.front();
    m_pass.m_nTypeId = row->data(0, Qt::UserRole).toInt();
    m_pass.m_nWizMode = CBkProjectWizard::kModeTemplate;
    // Position is tested before the id because the custom row's id is a plain row count and could
    // fall in the handlers' range below kGroupIdBase.
    if (m_list->indexOfTopLevelItem(row) == m_list->topLevelItemCount() - 1)
        m_pass.m_nWizMode = CBkProjectWizard::kModeCustom;
    else if (m_pass.m_nTypeId >= 0 && m_pass.m_nTypeId < CBkProjectWizard::kGroupIdBase)
        m_pass.m_nWizMode = CBkProjectWizard::kModeFolderType;

    switch (m_pass.m_nWizMode) {
    case CBkProjectWizard::kModeCustom:
        m_pass.m_iIncludeMethod = 1;
        return CBkProjectWizard::kPageFldLoc;
    case CBkProjectWizard::kModeFolderType:
        m_pass.m_pFolderType = sheet->FindFolderType(m_pass.m_nTypeId);
        // If no handler has this id the page stays, as there is no first page to go to.
        return m_pass.m_pFolderType ? m_pass.m_pFolderType->GetFirstPageIndex() : kStay;
    default: {
        m_pass.m_iIncludeMethod = 0;
        const CFileTypeGroup* group = sheet->IncludeGroupOf(m_pass.m_nTypeId);
        // A template that can be held supplies its own include method; a group without a source,
        // or one whose template is not available, keeps the 0 set above.
        if (const CBkProjectTemplate* held = group && !group->Source.empty() ? sheet->HoldTemplate(group->Source) : nullptr)
            m_pass.m_iIncludeMethod = static_cast<int>(held->iIncludeMethod);
        return CBkProjectWizard::kPageFldLoc;
    }
    }
}

bool CBkWizPropFldType::eventFilter(QObject* watched, QEvent* event) {
    // A double click anywhere on the list is Next, also on empty space with no row chosen.
    if (watched == m_list->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        Sheet()->PressNext();
        // The event ends here, so the list does not handle the same double click as well.
        return true;
    }
    return CBkWizPage::eventFilter(watched, event);
}
