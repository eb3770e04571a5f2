/*
 * Shows a project's settings for editing and writes them back through SaveData, whose flag gives
 * the direction: false loads the page from the project, true checks the page and then stores it.
 * The schedule, password and actions do not wait for that, as their handlers change the editor's
 * project once their dialog or question is accepted. The schedule list mirrors the project's
 * schedule row for row, so a row number is also an index, and a handler that changes one must
 * change the other. On a resize the two lower groups are placed side by side or stacked, by the
 * width SideBySideSize() works out.
 */
#include "editor/window/CPropBkProject.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/SpanishErrors.h"
#include "editor/pages/CProjectActionsDialog.h"
#include "editor/pages/CPropBkOptions.h"
#include "editor/pages/CPropBkTarget.h"
#include "editor/pages/CScheduleEditDialog.h"
#include "editor/pages/ScheduleText.h"
#include "editor/window/CBkProjectDlg.h"
#include "editor/window/CPasswordDialog.h"
#include "editor/window/ScheduleItemValues.h"
#include "gui/widgets/ControlId.h"
#include "gui/widgets/CutCellTips.h"
#include "gui/widgets/MessageBox.h"
#include "gui/widgets/StoredText.h"
#include "gui/widgets/WindowLayout.h"
#include "projects/config/CZkBkConfig.h"
#include "projects/project/CBkProject.h"
#include "projects/stored/TypedValues.h"

using gui::WithId;

namespace {

QString ToQString(const std::string& text) { return QString::fromStdString(text); }

// The widest the backup folder's field grows to show its path whole: a longer path scrolls in it
// rather than push the editor beyond a small screen.
constexpr int kBackupFolderRoom = 400;

// The number is an index of the backup type box; whatever is not 1 reads as incremental.
QString BackupTypeName(int type) { return type == 1 ? QStringLiteral("Diferencial ") : QStringLiteral("Incremental"); }

// The widget only lends its style, for the icon used when the theme lacks the named one.
QIcon ScheduleIcon(QWidget* widget, bool enabled) {
    return enabled ? QIcon::fromTheme(QStringLiteral("appointment-new"),
                                      widget->style()->standardIcon(QStyle::SP_DialogApplyButton))
                   : QIcon::fromTheme(QStringLiteral("appointment-missed"),
                                      widget->style()->standardIcon(QStyle::SP_DialogCancelButton));
}

}  // namespace

// Builds the controls first and connects them last: adding the first entries to the backup type
// box changes its current index, which would otherwise fill the schedule list too early. The
// project's values arrive later, with SaveData(false).
CPropBkProject::CPropBkProject(CBkProjectDlg& editor, QWidget* parent) : CPropBkShape(parent), m_editor(editor) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 0, 6, 6);

    auto* top = new QGridLayout;
    m_description = WithId(new QLineEdit(this), kDescription);
    top->addWidget(new QLabel(QStringLiteral("Descripción:"), this), 0, 0);
    top->addWidget(m_description, 0, 1, 1, 4);
    m_backupType = WithId(new QComboBox(this), kBackupType);
    // The order matters: CurrentBackupType() hands out the index as the type, 0 for incremental
    // and 1 for differential.
    m_backupType->addItems({BackupTypeName(0), BackupTypeName(1)});
    top->addWidget(new QLabel(QStringLiteral("Tipo de Backup:"), this), 1, 0);
    top->addWidget(m_backupType, 1, 1);
    // Column 2 holds no control of its own in the second row; it takes the spare width and so
    // pushes the two buttons to the right.
    top->setColumnStretch(2, 1);
    m_password = WithId(new QPushButton(QStringLiteral("Password"), this), kPassword);
    m_actions = WithId(new QPushButton(QStringLiteral("Acciones"), this), kActions);
    top->addWidget(m_password, 1, 3);
    top->addWidget(m_actions, 1, 4);
    layout->addLayout(top);
    m_top = top;

    auto* scheduleGroup = WithId(new QGroupBox(QStringLiteral("Schedule"), this), kScheduleGroup);
    m_scheduleGroup = scheduleGroup;
    auto* scheduleLayout = new QGridLayout(scheduleGroup);
    m_scheduleEnable = WithId(new QCheckBox(QStringLiteral("Habilitar Programado"), scheduleGroup), kScheduleEnable);
    scheduleLayout->addWidget(m_scheduleEnable, 0, 0);
    m_schedule = WithId(new QTreeWidget(scheduleGroup), kSchedule);
    m_schedule->setRootIsDecorated(false);
    m_schedule->setSelectionMode(QAbstractItemView::SingleSelection);
    m_schedule->setHeaderLabels({QStringLiteral("Time"), QStringLiteral("Backup type"), QStringLiteral("Enabled")});
    m_schedule->header()->setSectionsClickable(false);
    // The time takes what the type and state leave: every column stays in view however wide the list.
    m_schedule->header()->setStretchLastSection(false);
    m_schedule->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_schedule->setColumnWidth(1, 80);
    m_schedule->setColumnWidth(2, 70);
    gui::ShowCutCellsInToolTips(m_schedule);
    // The list takes the height the page has left, at least a few rows; it asks for no more, so
    // the page's height for its width is the one it needs.
    m_schedule->setMinimumHeight(90);
    m_schedule->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    // The list receives the key presses while it has the focus, so the page has to watch it to
    // answer Insert and Delete.
    m_schedule->installEventFilter(this);
    scheduleLayout->addWidget(m_schedule, 1, 0);
    auto* buttons = new QVBoxLayout;
    m_add = WithId(new QPushButton(QStringLiteral("Agregar"), scheduleGroup), kAdd);
    m_edit = WithId(new QPushButton(QStringLiteral("Editar"), scheduleGroup), kEdit);
    m_delete = WithId(new QPushButton(QStringLiteral("Eliminar"), scheduleGroup), kDelete);
    for (QPushButton* button : {m_add, m_edit, m_delete})
        buttons->addWidget(button);
    buttons->addStretch();
    scheduleLayout->addLayout(buttons, 1, 1);
    layout->addWidget(scheduleGroup, 1);

    // The file options and the target stand side by side below the schedule when the page is wide
    // enough (the editor's first size is), one above the other when it is not.
    auto* lower = new QBoxLayout(QBoxLayout::TopToBottom);
    m_lower = lower;
    m_optionsGroup = WithId(new QGroupBox(QStringLiteral(" Atributos de Archivo "), this), kOptionsGroup);
    auto* optionsLayout = new QVBoxLayout(m_optionsGroup);
    m_options = new CPropBkOptions(m_optionsGroup);
    optionsLayout->addWidget(m_options);
    m_options->setEnabled(true);
    m_targetGroup = WithId(new QGroupBox(QStringLiteral(" Destino "), this), kTargetGroup);
    auto* targetLayout = new QVBoxLayout(m_targetGroup);
    m_target = new CPropBkTarget(&Project().GetConfig(), m_targetGroup);
    m_target->MakeRoomForFolder(ToQString(Project().GetConfig().BackupFolder), kBackupFolderRoom);
    targetLayout->addWidget(m_target);
    m_target->setEnabled(true);
    lower->addWidget(m_optionsGroup, 1);
    lower->addWidget(m_targetGroup, 1);
    layout->addLayout(lower);

    // textChanged also follows setText(), so loading another description updates the editor's
    // heading as typing does.
    connect(m_description, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_editor.ShowDescription(text); });
    connect(m_backupType, &QComboBox::currentIndexChanged, this, [this] {
        // A refill puts the selection back on the first row, so it is left out when the rows
        // already name this type.
        if (CurrentBackupType() != m_shownBackupType)
            FillScheduleList();
    });
    // clicked comes from the person only, not from setChecked(); SaveData(false) therefore calls
    // FollowScheduleEnable() itself.
    connect(m_scheduleEnable, &QCheckBox::clicked, this, &CPropBkProject::FollowScheduleEnable);
    connect(m_add, &QPushButton::clicked, this, &CPropBkProject::OnAddSchedule);
    connect(m_edit, &QPushButton::clicked, this, &CPropBkProject::OnEditSchedule);
    connect(m_delete, &QPushButton::clicked, this, &CPropBkProject::OnDeleteSchedule);
    connect(m_schedule, &QTreeWidget::itemDoubleClicked, this, &CPropBkProject::OnEditSchedule);
    connect(m_password, &QPushButton::clicked, this, &CPropBkProject::OnPassword);
    connect(m_actions, &QPushButton::clicked, this, &CPropBkProject::OnActions);
}

CPropBkProject::~CPropBkProject() = default;

// A layout can report -1 when the style decides the spacing by itself; that counts as 0 here, so
// it cannot shorten a sum.
int CPropBkProject::LowerSpacing() const { return std::max(m_lower->spacing(), 0); }

// With side margins of 6 each and rows above that need 300, a content of 420 gives 432, while one
// of 200 gives 312.
int CPropBkProject::WidthAround(int content) const {
    const QMargins margins = layout()->contentsMargins();
    return margins.left() + margins.right() +
           std::max({m_top->minimumSize().width(), m_scheduleGroup->minimumSizeHint().width(), content});
}

// Adds up the minimum sizes of the parts as if the groups stood side by side, whichever way they
// stand now. Groups of 180 and 240 with a spacing of 6 make a content of 426, so the page needs
// 438 with its margins, provided the rows above need no more.
QSize CPropBkProject::SideBySideSize() const {
    const QMargins margins = layout()->contentsMargins();
    const int spacing = std::max(layout()->spacing(), 0);
    const int options = m_optionsGroup->minimumSizeHint().width();
    const int target = m_targetGroup->minimumSizeHint().width();
    int lower = std::max(m_optionsGroup->minimumSizeHint().height(), m_targetGroup->minimumSizeHint().height());
    // Wrapped text grows taller as it narrows, so the height is asked for the smallest width the
    // group can get.
    if (m_targetGroup->hasHeightForWidth())
        lower = std::max(lower, m_targetGroup->heightForWidth(target));
    // The spacing counts twice in the height, for the two gaps between the top rows, the schedule
    // and the lower groups.
    return {WidthAround(options + LowerSpacing() + target),
            margins.top() + m_top->minimumSize().height() + spacing + m_scheduleGroup->minimumSizeHint().height() +
                spacing + lower + margins.bottom()};
}

QSize CPropBkProject::minimumSizeHint() const {
    // Never wider than the groups one above the other: a narrower pane puts them so.
    QSize size = CPropBkShape::minimumSizeHint();
    // Only the width is replaced; the height stays the base class's answer. Groups of 180 and 240
    // give 252 here, not the 438 they need side by side, so the page can be made narrow enough for
    // resizeEvent() to stack them.
    size.setWidth(WidthAround(std::max(m_optionsGroup->minimumSizeHint().width(), m_targetGroup->minimumSizeHint().width())));
    return size;
}

// The limit is measured from the groups, not from their present arrangement, so a given width
// leads to the same direction whether the page is growing or shrinking. A width exactly at the
// limit puts them side by side.
void CPropBkProject::resizeEvent(QResizeEvent* event) {
    const QBoxLayout::Direction direction =
        event->size().width() >= SideBySideSize().width() ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (m_lower->direction() != direction)
        m_lower->setDirection(direction);
    CPropBkShape::resizeEvent(event);
}

CBkProject& CPropBkProject::Project() const { return m_editor.Project(); }

// A box without a current entry reports -1, which counts as incremental.
int CPropBkProject::CurrentBackupType() const { return std::max(m_backupType->currentIndex(), 0); }

// Saving has two stages: every check that can refuse comes first, and the project is written only
// after the last of them. A new check belongs before the first assignment to the project, or a
// refused save would leave it half changed.
bool CPropBkProject::SaveData(bool save) {
    CBkProject& project = Project();
    if (!save) {
        m_description->setText(gui::ShownText(project.Description));
        m_backupType->setCurrentIndex(project.PrjType == projects::BackupType::Differential ? 1 : 0);
        m_scheduleEnable->setChecked(project.bScheduleEnable);
        m_options->uFileOptions = project.uDetectChanges;
        m_options->bRemoveUnexisting = project.bRemoveUnexisting;
        m_options->bEnableLocked = project.bEnableLocked;
        // The sub-page shows what its members hold, so they must be set before this call; when
        // saving, they are read after it for the same reason.
        m_options->SaveData(false);
        m_target->bDrvDefaultProp = project.bDrvDefaultProp;
        m_target->Target = project.Target;
        m_target->SaveData(false);
        FollowScheduleEnable();
        // Called even though setting the backup type may have filled the list already: with an
        // unchanged type no signal comes, and the schedule may still be another one. It must
        // follow that setting, since the rows name the type chosen in the box.
        FillScheduleList();
        return true;
    }
    const std::string description = gui::TakenText(m_description->text(), project.Description);
    if (const platform::Status typed = projects::CheckTypedText(description, "La descripción"); !typed) {
        gui::AskMessageBox(QMessageBox::Warning, QStringLiteral("Warning"), ToQString(common::SpanishErrorText(typed.GetError())),
                           QMessageBox::Ok, this);
        // The whole text is selected, so that typing replaces the refused description.
        m_description->setFocus();
        m_description->selectAll();
        return false;
    }
    // A sub-page that refuses has said why; nothing of the page is taken then.
    if (!m_options->SaveData(true) || !m_target->SaveData(true))
        return false;
    // A target changed to a drive or a folder without naming one would fail at every run.
    if (const QString missing = CPropBkTarget::MissingTargetText(m_target->Target);
        !missing.isEmpty() && !(m_target->Target == project.Target)) {
        // Only a changed target is refused. One that was already incomplete in the project passes,
        // so the other settings can still be saved. The member goes back to the project's target,
        // while the sub-page is not reloaded here.
        m_target->Target = project.Target;
        gui::AskMessageBox(QMessageBox::Warning, QStringLiteral("Warning"), missing, QMessageBox::Ok, this);
        return false;
    }
    // No check follows from here on, so the page is taken as a whole.
    project.Description = description;
    m_editor.ShowDescription(m_description->text());
    project.PrjType = CurrentBackupType() == 1 ? projects::BackupType::Differential : projects::BackupType::Incremental;
    project.bScheduleEnable = m_scheduleEnable->isChecked();
    project.uDetectChanges = m_options->uFileOptions;
    project.bRemoveUnexisting = m_options->bRemoveUnexisting;
    project.bEnableLocked = m_options->bEnableLocked;
    project.bDrvDefaultProp = m_target->bDrvDefaultProp;
    project.Target = m_target->Target;
    // Has to follow the copy of the target, which would overwrite it; it is done whatever kind of
    // target was chosen.
    project.Target.drive.Disabled = 0;
    return true;
}

// Only the controls follow the box; the schedule items stay, and the project's own switch changes
// when the page is saved. A disabled list gets no key presses, so Insert and Delete rest as well.
void CPropBkProject::FollowScheduleEnable() {
    const bool on = m_scheduleEnable->isChecked();
    for (QWidget* control : {static_cast<QWidget*>(m_schedule), static_cast<QWidget*>(m_add),
                             static_cast<QWidget*>(m_edit), static_cast<QWidget*>(m_delete)})
        control->setEnabled(on);
}

// Writes the project's item into the list row of the same index. Both must exist already, so
// callers add the empty row before they call this.
void CPropBkProject::ShowScheduleRow(int index) {
    const CBkScheduleItem& item = Project().GetSchedule().at(static_cast<size_t>(index));
    QTreeWidgetItem* row = m_schedule->topLevelItem(index);
    row->setText(0, ToQString(editor::FormatScheduleText(item)));
    row->setIcon(0, ScheduleIcon(this, item.Enabled));
    // An item that is not a full backup shows the type chosen in the box, saved or not, which is
    // why a change of that type refills the list.
    row->setText(1, item.BackupType == projects::ScheduleBackup::Full ? QStringLiteral("Full")
                                                                       : BackupTypeName(m_shownBackupType));
    row->setText(2, item.Enabled ? QStringLiteral("Enabled") : QStringLiteral("Disabled"));
}

// An index without a row selects nothing, so callers may pass 0 for an empty list or -1 after the
// last row has gone.
void CPropBkProject::SelectScheduleRow(int index) {
    if (QTreeWidgetItem* row = m_schedule->topLevelItem(index)) {
        m_schedule->setCurrentItem(row);
        // SelectedScheduleRow() wants the row both current and selected, so both are set.
        row->setSelected(true);
        m_schedule->scrollToItem(row);
    }
}

void CPropBkProject::FillScheduleList() {
    // Set before the rows are written, because ShowScheduleRow() reads it for the second column.
    m_shownBackupType = CurrentBackupType();
    m_schedule->clear();
    const int count = static_cast<int>(Project().GetSchedule().size());
    for (int i = 0; i < count; ++i) {
        m_schedule->addTopLevelItem(new QTreeWidgetItem);
        ShowScheduleRow(i);
    }
    SelectScheduleRow(0);
}

void CPropBkProject::OnAddSchedule() {
    CScheduleEditDialog dialog(QStringLiteral("Añadir nuevo horario"),
                               editor::NewScheduleValues(CurrentBackupType(), platform::Time::Now()), this);
    gui::PlaceDialog(&dialog, window());
    if (dialog.exec() == QDialog::Accepted) {
        CBkScheduleItem item;
        // Values that cannot be turned into an item add nothing, even after OK.
        if (editor::TakeScheduleValues(dialog.GetValues(), platform::Time::Now(), item)) {
            // The project decides where the item goes and returns that index; the row is inserted
            // at the same place, or later edits and deletions would hit another item.
            const int index = Project().AddScheduleItem(item);
            m_schedule->insertTopLevelItem(index, new QTreeWidgetItem);
            ShowScheduleRow(index);
            SelectScheduleRow(index);
        }
    }
    // Whatever the outcome, the focus returns to the list, so its keys work on at once.
    m_schedule->setFocus();
}

int CPropBkProject::SelectedScheduleRow() const {
    QTreeWidgetItem* row = m_schedule->currentItem();
    // A current row that is not selected does not count: the commands act only on a row the person
    // sees marked.
    const int index = row && row->isSelected() ? m_schedule->indexOfTopLevelItem(row) : -1;
    // The size is cast to int so that -1 compares as a negative number and comes through
    // unchanged. Row 3 of a schedule with three items would give -1 too.
    return index < static_cast<int>(Project().GetSchedule().size()) ? index : -1;
}

void CPropBkProject::OnEditSchedule() {
    const int index = SelectedScheduleRow();
    auto& schedule = Project().GetSchedule();
    if (index < 0)
        return;
    // The dialog's values go into a copy, so cancelling, or values that are refused, leave the
    // stored item as it was.
    CBkScheduleItem item = schedule[static_cast<size_t>(index)];
    // One moment serves both for filling the dialog and for reading it back, however long it stays
    // open.
    const platform::Time now = platform::Time::Now();
    CScheduleEditDialog dialog(QStringLiteral("Editar Horario"), editor::ScheduleValuesOf(item, CurrentBackupType(), now),
                               this);
    gui::PlaceDialog(&dialog, window());
    if (dialog.exec() == QDialog::Accepted && editor::TakeScheduleValues(dialog.GetValues(), now, item)) {
        // The item keeps its index, so only its own row has to be written again.
        schedule[static_cast<size_t>(index)] = item;
        ShowScheduleRow(index);
    }
    m_schedule->setFocus();
}

void CPropBkProject::OnDeleteSchedule() {
    const int index = SelectedScheduleRow();
    auto& schedule = Project().GetSchedule();
    if (index < 0)
        return;
    // The question names the item by the text of its time column; any answer but Yes leaves it
    // alone.
    if (gui::AskMessageBox(QMessageBox::Warning, QStringLiteral("Warning"),
                           QStringLiteral("Do you want to DETETE schedule item [%1]")
                               .arg(m_schedule->topLevelItem(index)->text(0)),
                           QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this) == QMessageBox::Yes) {
        schedule.erase(schedule.begin() + index);
        // Taking the row out of the list hands it to the caller, who must delete it; the item at
        // the same index left the schedule just before.
        delete m_schedule->takeTopLevelItem(index);
        // The row that moved up gets the selection, or the new last one: deleting index 2 of three
        // rows selects min(2, 1) = 1. Deleting the only row gives -1, which selects nothing.
        SelectScheduleRow(std::min(index, m_schedule->topLevelItemCount() - 1));
    }
    m_schedule->setFocus();
}

void CPropBkProject::OnPassword() {
    CBkProject& project = Project();
    const platform::Result<platform::zip::ZipPassword> stored = project.ReadPassword();
    CPasswordDialog dialog(project.HasPassword(), project.bStrongEncryption, this,
                           stored ? *stored : platform::zip::ZipPassword());
    gui::PlaceDialog(&dialog, window());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // A kept password is not written again, which preserves one that could not be read. An emptied
    // password does go through SetPassword().
    if (!dialog.Keeps() && !project.SetPassword(dialog.Password())) {
        gui::AskMessageBox(QMessageBox::Warning, QStringLiteral("Warning"),
                           QStringLiteral("No se puede guardar el password: la clave de cifrado del programa no está cargada."),
                           QMessageBox::Ok, this);
        // The strength is left alone too, so it does not change without the password it was chosen
        // for.
        return;
    }
    project.bStrongEncryption = dialog.Strong();
}

// The dialog's actions replace the project's only on OK, without waiting for the page to be saved.
void CPropBkProject::OnActions() {
    CProjectActionsDialog dialog(Project().Actions, this, &Project().GetConfig().NotifyAccount);
    gui::PlaceDialog(&dialog, window());
    if (dialog.exec() == QDialog::Accepted)
        Project().Actions = dialog.Actions();
}

// Returning true keeps the key from the list itself, also when no row is selected and nothing is
// deleted. Other keys and events go on to the base class.
bool CPropBkProject::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_schedule && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Insert) {
            OnAddSchedule();
            return true;
        }
        if (key == Qt::Key_Delete) {
            OnDeleteSchedule();
            return true;
        }
    }
    return CPropBkShape::eventFilter(watched, event);
}
