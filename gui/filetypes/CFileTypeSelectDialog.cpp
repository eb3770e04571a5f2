/*
 * Lets the user choose file types for a list, either one typed by hand or several ticked in a
 * group, and keeps the outcome for the caller to read after Choose returns. Row 0 of the left list
 * is the typed type and row n is group n - 1, a shift that ShowEntry and accept both apply. Choose
 * fills the controls and runs the dialog, a change of row goes through ShowEntry, and accept hands
 * over to AcceptGroup or AcceptCustom, which can refuse and leave the dialog open. The groups and
 * the loaded template are cached until BuildTypeGroups drops them.
 */
#include "gui/filetypes/CFileTypeSelectDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/SpanishErrors.h"
#include "gui/filetypes/CPropBkFileOptions.h"
#include "gui/widgets/DialogButtons.h"
#include "gui/widgets/CTitleStatic.h"
#include "gui/widgets/ControlId.h"
#include "gui/widgets/CutCellTips.h"
#include "gui/widgets/MessageBox.h"
#include "gui/widgets/ShellWrappers.h"
#include "gui/widgets/WindowLayout.h"
#include "platform/core/TextParts.h"
#include "projects/config/CZkBkConfig.h"
#include "projects/filetypes/FileMask.h"
#include "projects/stored/TypedValues.h"
#include "projects/filetypes/RegisteredFileTypes.h"

// This system registers its file types as the desktop's MIME types (shared-mime-info).
const char* const CFileTypeSelectDialog::kRegisteredGroupName = "Extensiones ya registradas (tipos MIME)";

namespace {

using gui::WithId;

bool Ticked(const QTreeWidgetItem* row) {
    return row->checkState(0) == Qt::Checked;
}

}  // namespace

CFileTypeSelectDialog::CFileTypeSelectDialog(const CZkBkConfig* config, bool includeMode, QWidget* parent)
    : QDialog(parent), m_config(config), m_includeMode(includeMode) {
    // ShowGroup takes an index from m_icons and looks it up in m_images, so the two must work on
    // the same list.
    m_icons.SetImageList(&m_images);
    m_title = WithId(new CTitleStatic, kTitle);
    m_title->SetFontStyle(CTitleStatic::kBold);
    m_title->RecreateFont();

    m_groupList = WithId(new QTreeWidget, kGroupList);
    m_groupList->setHeaderLabels({QStringLiteral("Descripción")});
    m_groupList->setRootIsDecorated(false);
    m_groupList->setColumnWidth(0, 150);
    m_groupList->setMinimumWidth(290);
    gui::ShowCutCellsInToolTips(m_groupList);
    // The current item is null when no row is current, and there is then no entry to show.
    connect(m_groupList, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        if (current)
            ShowEntry(m_groupList->indexOfTopLevelItem(current));
    });

    m_heading = WithId(new QLabel, kHeading);
    m_typeList = WithId(new QTreeWidget, kTypeList);
    m_typeList->setHeaderLabels({QStringLiteral("Descripción"), QStringLiteral("Extensión")});
    m_typeList->setRootIsDecorated(false);
    m_typeList->setAllColumnsShowFocus(true);
    m_typeList->setUniformRowHeights(true);
    m_typeList->setColumnWidth(0, 200);
    m_typeList->setColumnWidth(1, 150);
    m_typeList->setIconSize(QSize(16, 16));
    gui::ShowCutCellsInToolTips(m_typeList);
    // Keeps the heading in step with ticks the user changes; code that sets many ticks blocks this
    // signal and calls UpdateHeading once at the end.
    connect(m_typeList, &QTreeWidget::itemChanged, this, [this] { UpdateHeading(); });
    auto* selectAll = WithId(new QPushButton(QStringLiteral("Seleccionar Todo")), kSelectAll);
    auto* clear = WithId(new QPushButton(QStringLiteral("Limpiar")), kClear);
    connect(selectAll, &QPushButton::clicked, this, [this] { SetAllTicks(true); });
    connect(clear, &QPushButton::clicked, this, [this] { SetAllTicks(false); });

    auto* groupPage = new QWidget;
    auto* groupLayout = new QVBoxLayout(groupPage);
    groupLayout->setContentsMargins(0, 0, 0, 0);
    groupLayout->addWidget(m_typeList, 1);
    auto* tickButtons = new QHBoxLayout;
    tickButtons->addWidget(selectAll);
    tickButtons->addWidget(clear);
    tickButtons->addStretch();
    groupLayout->addLayout(tickButtons);

    auto* customPage = new QWidget;
    m_description = WithId(new QLineEdit, kDescription);
    m_extension = WithId(new QLineEdit, kExtension);
    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("Extensión"), m_extension);
    fields->addRow(QStringLiteral("Descripción"), m_description);
    m_options = new CPropBkFileOptions(customPage);
    m_options->setEnabled(true);
    auto* customLayout = new QVBoxLayout(customPage);
    customLayout->setContentsMargins(0, 0, 0, 0);
    customLayout->addLayout(fields);
    customLayout->addWidget(m_options);
    customLayout->addStretch();

    m_entry = new QStackedWidget;
    // The order of adding fixes the page numbers: 0 is the typed type and 1 the ticked group, as
    // ShowEntry and UpdateHeading expect.
    m_entry->addWidget(customPage);
    m_entry->addWidget(groupPage);

    auto* right = new QVBoxLayout;
    right->addWidget(m_heading);
    right->addWidget(m_entry, 1);
    auto* body = new QHBoxLayout;
    body->addWidget(m_groupList);
    body->addSpacing(10);
    body->addLayout(right, 1);

    QDialogButtonBox* buttons = gui::OkCancelButtons(this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addLayout(body, 1);
    layout->addWidget(buttons);
    resize(720, 420);
}

// The cached groups were filtered for one kind of list, so a change of m_includeMode has to drop
// them.
void CFileTypeSelectDialog::Reload(bool exclude) {
    m_includeMode = !exclude;
    BuildTypeGroups();
}

// Only empties the caches; Groups and LoadGroupTemplate fill them again when next called. A
// reference obtained from Groups before this call must not be used after it.
void CFileTypeSelectDialog::BuildTypeGroups() {
    m_templateLoaded = false;
    m_template = CBkProjectTemplate();
    m_groups.reset();
}

const std::vector<CFileTypeGroup>& CFileTypeSelectDialog::Groups() const {
    if (!m_groups)
        m_groups = TypeGroups(m_config, m_includeMode ? CBkProjectTemplate::kHasIncludeTypes
                                                      : CBkProjectTemplate::kHasExcludeTypes);
    return *m_groups;
}

std::vector<CFileTypeGroup> CFileTypeSelectDialog::TypeGroups(const CZkBkConfig* config, uint16_t listFlags) {
    std::vector<CFileTypeGroup> groups;
    const auto wanted = [listFlags](const CBkTemplateInfo& type) { return (type.Flags & listFlags) == listFlags; };
    if (config) {
        const int general = config->FindProjectType(CZkBkConfig::GetPluginFolder() + "General.fsh");
        const std::vector<CBkTemplateInfo>& types = config->ProjectTypes;
        if (general != -1 && wanted(types[static_cast<size_t>(general)]))
            groups.push_back({types[static_cast<size_t>(general)].Description, types[static_cast<size_t>(general)].Path, {}});
        // General.fsh was dealt with above and is skipped here: if it stands at index 2 of four
        // wanted types, the order becomes 2, 0, 1, 3. When it is not found, general is -1 and no
        // index equals it.
        for (size_t i = 0; i < types.size(); ++i) {
            if (static_cast<int>(i) != general && wanted(types[i]))
                groups.push_back({types[i].Description, types[i].Path, {}});
        }
    }
    CFileTypeGroup registered{kRegisteredGroupName, {}, {}};
    for (const CBkFileType& type : RegisteredFileTypes::Get()->Types)
        registered.Types.emplace_back(type.description, type.mask);
    groups.push_back(std::move(registered));
    return groups;
}

int CFileTypeSelectDialog::Choose(const Request& request, QWidget* owner) {
    // The copy still points to the caller's target list, which therefore has to live until exec
    // returns.
    m_request = request;
    m_customType = request.customType;
    setWindowTitle(m_includeMode ? QStringLiteral("Archivos a incluir") : QStringLiteral("Archivos excluidos"));
    m_title->setText(m_includeMode ? QStringLiteral("Elige el tipo de archivo") : QStringLiteral("Tipo de archivo a excluir"));

    const QIcon groupIcon = QIcon::fromTheme(QStringLiteral("folder"), style()->standardIcon(QStyle::SP_DirIcon));
    // Blocked so that refilling the list cannot run ShowEntry before all the rows are there.
    m_groupList->blockSignals(true);
    m_groupList->clear();
    auto* custom = new QTreeWidgetItem(m_groupList, {QStringLiteral("Personalizado")});
    custom->setIcon(0, groupIcon);
    for (const CFileTypeGroup& group : Groups())
        (new QTreeWidgetItem(m_groupList, {QString::fromStdString(group.Name)}))->setIcon(0, groupIcon);
    m_groupList->blockSignals(false);

    m_description->setText(QString::fromStdString(m_customType.description));
    m_extension->setText(QString::fromStdString(m_customType.mask));
    m_options->uFileOptions = static_cast<uint32_t>(m_customType.flags);
    m_options->SaveData(false);

    // The typed type's row comes on top of the groups, so with three groups the range is 0 to 3. A
    // stored -1, or a row past the end after the groups were rebuilt, is brought back into it.
    const int row = std::clamp(m_selectedGroup, 0, static_cast<int>(Groups().size()));
    m_groupList->setCurrentItem(m_groupList->topLevelItem(row));
    // Called directly as well, since the signal comes only when the current row changes.
    ShowEntry(row);
    if (row == 0) {
        m_extension->setFocus();
    } else {
        m_typeList->setFocus();
        gui::SetListItemFocus(m_typeList, m_rememberedTypes.empty() ? 1 : m_rememberedTypes.front());
    }
    // The chooser is shown over the window that asks (a page of the editor, the wizard) but belongs
    // to the monitor: it goes back to its own parent when the run ends, or the end of that window
    // would take the chooser along.
    const QPointer<QWidget> home = parentWidget();
    // The flags are passed to setParent because the call without them resets them, and the dialog
    // would become a plain child widget inside the owner.
    const Qt::WindowFlags flags = windowFlags();
    setParent(owner, flags);
    // Over the window the asking page lies in: a page's own frame is in its window's coordinates.
    gui::PlaceDialog(this, owner ? owner->window() : nullptr);
    const int result = exec();
    // If the usual parent was destroyed while the dialog ran, the QPointer is null here instead of
    // dangling.
    setParent(home, flags);
    return result;
}

void CFileTypeSelectDialog::ShowEntry(int row) {
    if (row >= 1) {
        // The page is switched first, because ShowGroup ends in UpdateHeading, which does nothing
        // unless page 1 is current.
        m_entry->setCurrentIndex(1);
        ShowGroup(row - 1);
        return;
    }
    m_entry->setCurrentIndex(0);
    // The options count only for include lists; for exclude lists AcceptCustom stores 0 as the
    // flags.
    m_options->setVisible(m_includeMode);
    m_heading->setText(QStringLiteral("Ingresa tipo de archivo"));
}

bool CFileTypeSelectDialog::LoadGroupTemplate(const CFileTypeGroup& group) {
    // The template last loaded is reused while its path matches the group's, which spares a second
    // read when a group is shown and then confirmed. A failed load is tried again on the next
    // call.
    if (m_template.path != group.Source || !m_templateLoaded)
        m_templateLoaded = m_template.Load(group.Source);
    return m_templateLoaded;
}

// The list lies inside m_template and changes with the next load, so LoadGroupTemplate must have
// succeeded for the group in question first.
const CBkFileTypeList& CFileTypeSelectDialog::TemplateList() const {
    return m_includeMode ? m_template.IncludeTypes : m_template.ExcludeTypes;
}

void CFileTypeSelectDialog::ShowGroup(int group) {
    if (group < 0 || group >= static_cast<int>(Groups().size()))
        return;
    const CFileTypeGroup& shown = Groups()[static_cast<size_t>(group)];
    m_typeList->blockSignals(true);
    m_typeList->clear();
    m_icons.Create(false);
    // For a template, row i has to stay entry i of its list: AcceptGroup uses the row number as an
    // index there, so sorting or leaving out rows would return the wrong types.
    std::vector<std::pair<std::string, std::string>> rows;
    std::vector<std::string> iconNames;
    // A template that cannot be read falls to the other branch, where its Types are empty, and the
    // group shows no rows.
    if (!shown.Source.empty() && LoadGroupTemplate(shown)) {
        for (const CBkFileType& type : TemplateList()) {
            rows.emplace_back(type.description, type.mask);
            iconNames.push_back(type.mask);
        }
    } else {
        for (const auto& [description, mask] : shown.Types) {
            rows.emplace_back(description, mask);
            // One registered type can hold several masks in a single text; the first of them picks
            // the icon.
            const std::vector<std::string_view> parts = projects::SplitMasks(mask);
            iconNames.push_back(parts.empty() ? mask : std::string(parts.front()));
        }
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        // A group other than the remembered one starts with all its rows ticked. With group 1
        // remembered and its rows 0 and 2 confirmed, showing group 1 ticks just those two, while
        // showing group 0 ticks everything.
        const bool ticked = group != m_rememberedGroup ||
                            std::find(m_rememberedTypes.begin(), m_rememberedTypes.end(), static_cast<int>(i)) !=
                                m_rememberedTypes.end();
        auto* row = new QTreeWidgetItem(m_typeList, {QString::fromStdString(rows[i].first), QString::fromStdString(rows[i].second)});
        row->setIcon(0, m_images.GetIcon(m_icons.GetIconIndex(iconNames[i])));
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
    }
    m_typeList->blockSignals(false);
    UpdateHeading();
}

void CFileTypeSelectDialog::SetAllTicks(bool ticked) {
    // Otherwise each changed tick would emit itemChanged and scan the list again for the heading.
    m_typeList->blockSignals(true);
    for (int i = 0; i < m_typeList->topLevelItemCount(); ++i)
        m_typeList->topLevelItem(i)->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
    m_typeList->blockSignals(false);
    UpdateHeading();
    m_typeList->setFocus();
}

void CFileTypeSelectDialog::UpdateHeading() {
    // Both pages share m_heading; on the typed type's page its text is set by ShowEntry and must
    // not be replaced.
    if (m_entry->currentIndex() != 1)
        return;
    bool any = false;
    for (int i = 0; i < m_typeList->topLevelItemCount() && !any; ++i)
        any = Ticked(m_typeList->topLevelItem(i));
    m_heading->setText(any ? QStringLiteral("Extensión elegida") : QStringLiteral("Elegir Extensión"));
}

void CFileTypeSelectDialog::Refuse(const QString& text, QWidget* focus) {
    const QString caption =
        m_request.editIndex == -1 ? QStringLiteral("Add new file type") : QStringLiteral("Edit file type");
    gui::AskMessageBox(QMessageBox::Warning, caption, text, QMessageBox::Ok, this);
    focus->setFocus();
    // The cast gives null for the type list, which has no typed text to select.
    if (auto* edit = qobject_cast<QLineEdit*>(focus))
        edit->selectAll();
}

CBkFileType CFileTypeSelectDialog::RegisteredTypeFor(const std::string& mask, int32_t unregisteredFlags) {
    const CBkFileTypeList& registered = RegisteredFileTypes::Get()->Types;
    // The exact search comes first, so that a type registered under this very mask is preferred to
    // one that merely matches it.
    int found = registered.Find(mask);
    if (found == -1)
        found = registered.Match(mask, true);
    if (found != -1) {
        // This is a copy, so putting the asked mask in it leaves the registered list unchanged.
        CBkFileType type = registered.GetAt(found);
        type.mask = mask;
        return type;
    }
    // The text after the last dot names the type: "*.tar.gz" gives "file 'GZ'", and a mask without
    // a dot, such as "README", gives "file 'README'".
    const size_t dot = mask.rfind('.');
    const std::string extension = dot == std::string::npos ? mask : mask.substr(dot + 1);
    return CBkFileType{"file '" + QString::fromStdString(extension).toUpper().toStdString() + "'", mask, {}, unregisteredFlags};
}

bool CFileTypeSelectDialog::AcceptGroup(int group) {
    const CFileTypeGroup& chosen = Groups()[static_cast<size_t>(group)];
    // Cleared before the ticks are read, so a refusal leaves no types of an earlier run behind.
    m_result.clear();
    std::vector<int> ticked;
    const bool fromTemplate = !chosen.Source.empty() && LoadGroupTemplate(chosen);
    for (int i = 0; i < m_typeList->topLevelItemCount(); ++i) {
        if (!Ticked(m_typeList->topLevelItem(i)))
            continue;
        ticked.push_back(i);
        // A template's types are taken from its list as they stand, flags included; a registered
        // row holds only text, and its types are looked up by mask below.
        if (fromTemplate) {
            if (i < TemplateList().GetSize())
                m_result.push_back(TemplateList().GetAt(i));
            continue;
        }
        // A row with two masks adds two types, so m_result can be longer than ticked, which holds
        // row numbers.
        const std::string masks = m_typeList->topLevelItem(i)->text(1).toStdString();
        for (std::string_view mask : projects::SplitMasks(masks))
            m_result.push_back(RegisteredTypeFor(std::string(mask), CBkFileType::kUserTypeFlags));
    }
    if (m_result.empty()) {
        Refuse(QStringLiteral("Elegir Extensión!"), m_typeList);
        return false;
    }
    // Stored only on success, so a refused OK keeps the group and ticks remembered before.
    m_rememberedGroup = group;
    m_rememberedTypes = std::move(ticked);
    return true;
}

bool CFileTypeSelectDialog::AcceptCustom() {
    // Brings the state of the options control into uFileOptions, which is read below when the
    // flags are stored.
    m_options->SaveData(true);
    const std::string mask = projects::TypedMask(platform::Trimmed(m_extension->text().toStdString()));
    m_extension->setText(QString::fromStdString(mask));
    switch (projects::CheckTypeMask(mask)) {
    case projects::TypeMaskCheck::Empty:
        Refuse(QStringLiteral("Ingresa Extensión!"), m_extension);
        return false;
    case projects::TypeMaskCheck::Malformed:
        Refuse(QStringLiteral("Error en extensión!"), m_extension);
        return false;
    case projects::TypeMaskCheck::Ok:
        break;
    }
    if (const platform::Status typed = projects::CheckFileTypeText(mask, "La extensión"); !typed) {
        Refuse(QString::fromStdString(common::SpanishErrorText(typed.GetError())), m_extension);
        return false;
    }
    const std::string description = m_description->text().toStdString();
    if (const platform::Status typed = projects::CheckFileTypeText(description, "La descripción"); !typed) {
        Refuse(QString::fromStdString(common::SpanishErrorText(typed.GetError())), m_description);
        return false;
    }
    // Without a target list there is no duplicate check. When entry 3 is being edited, a match at
    // 3 is the entry itself and passes both tests below, while a match at 1 is refused by the
    // second. When adding, the first test refuses any match.
    const int found = m_request.targetList ? m_request.targetList->Find(mask) : -1;
    if (found != -1 && m_request.editIndex == -1) {
        Refuse(QStringLiteral("Esta extensión ya existe! Ingresa una nueva"), m_extension);
        return false;
    }
    if (found != -1 && m_request.editIndex != found) {
        Refuse(QStringLiteral("Esta extensión ya existe! Ingresa una nueva.."), m_extension);
        return false;
    }
    m_customType.mask = mask;
    m_customType.description = description;
    m_customType.flags = m_includeMode ? static_cast<int32_t>(m_options->uFileOptions) : 0;
    // No group has the index -1, so after a typed type is confirmed each group opens with all its
    // rows ticked again.
    m_rememberedGroup = -1;
    m_rememberedTypes.clear();
    return true;
}

void CFileTypeSelectDialog::accept() {
    QTreeWidgetItem* current = m_groupList->currentItem();
    // With no current row this is -1: neither check below runs, and the dialog closes as accepted
    // with no entry chosen.
    m_selectedGroup = current ? m_groupList->indexOfTopLevelItem(current) : -1;
    if (m_selectedGroup >= 1 && !AcceptGroup(m_selectedGroup - 1))
        return;
    if (m_selectedGroup == 0 && !AcceptCustom())
        return;
    QDialog::accept();
}
