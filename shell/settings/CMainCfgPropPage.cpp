/*
 * Builds the page of general settings from a configuration object, keeps the temporary folder
 * display in step while the user works, and writes the fields back on OK. The constructor fills
 * the widgets from m_config; the folder handlers and the temporary folder type write some values
 * into m_config at once, because ShowTempFolder derives what it shows from there. The remaining
 * values stay in the widgets until OnOK, which checks the whole page before it stores anything.
 * CheckBackupFolder stands apart from the page and judges a folder without creating it.
 */
#include "shell/settings/CMainCfgPropPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "common/PathText.h"
#include "common/ProgramTextTable.h"
#include "common/SpanishErrors.h"
#include "gui/widgets/CFolderBrowser.h"
#include "gui/widgets/ControlId.h"
#include "gui/widgets/MessageBox.h"
#include "gui/widgets/StoredText.h"
#include "platform/core/FileSystem.h"
#include "projects/config/CZkBkConfig.h"
#include "projects/stored/TypedValues.h"
#include "shell/settings/PageControls.h"

namespace shell {

// The checks go from the text to the disk: first the form of the path, then the folder itself if
// it exists, otherwise its parent. Only the last level may be missing: for "/data/a/b" with
// "/data/a" absent the answer is an error, even if "/data" is writable.
platform::Status CheckBackupFolder(const std::string& folder) {
    if (const platform::Status full = projects::CheckFullPathSetting(folder, "La carpeta de copias"); !full)
        return full;
    // The ending separator has to go before the parent is sought. With "/data/Backup/" the last
    // slash would be the final one, and the "parent" would come out as the folder itself.
    const std::string path = common::RemoveBackslash(folder);
    if (platform::PathExists(path))
        return platform::CheckWritableFolder(path);
    // "/data/Backup" has its last slash at 5, so the parent is "/data". "/Backup" has it at 0,
    // where substr would give an empty text, so the root is named outright. An absolute path has
    // at least one slash, so rfind finds one here.
    const size_t slash = path.rfind('/');
    const std::string parent = slash == 0 ? "/" : path.substr(0, slash);
    if (!platform::IsFolder(parent))
        return platform::Error("using", folder, "its parent folder does not exist");
    // The missing folder will have to be made inside the parent, so it is the parent that must
    // accept writes.
    return platform::CheckWritableFolder(parent);
}

}  // namespace shell

namespace {

constexpr int kProgramTextLastCopyNote = 31;

}  // namespace

using shell::settingspage::WithId;

// The widgets are filled first and the signals connected last, so filling them does not run the
// handlers. That is why ShowTempFolder is called by hand at the end: until then the temporary
// folder edit is empty and neither it nor its button matches the type.
CMainCfgPropPage::CMainCfgPropPage(CZkBkConfig* config, QWidget* parent) : CConfigPage(parent), m_config(config) {
    const QIcon browseIcon = style()->standardIcon(QStyle::SP_DirOpenIcon);
    m_backupFolder = WithId(new QLineEdit(gui::ShownText(config->BackupFolder)), kBackupFolder);
    auto* browseBackup = WithId(shell::settingspage::BrowseButton(browseIcon), kBrowseBackup);
    auto* backupGroup = new QGroupBox(QStringLiteral("Carpeta para el Backup en el Disco Duro Local (HDD)"));
    auto* backupLayout = new QGridLayout(backupGroup);
    backupLayout->addWidget(new QLabel(QStringLiteral("Carpeta Local HDD")), 0, 0);
    backupLayout->addWidget(m_backupFolder, 0, 1);
    backupLayout->addWidget(browseBackup, 0, 2);
    auto* note = new QLabel(QStringLiteral("Nota: Para otros (CD / DVD, Unidad ext USB, red, etc.) utilice el menú \"Propiedades del Proyecto\""));
    note->setWordWrap(true);
    backupLayout->addWidget(note, 1, 0, 1, 3);

    m_limitTasks = WithId(new QCheckBox(QStringLiteral("Limitar cant max de tareas ejecutadas en simultaneo")), kLimitTasks);
    m_limitTasks->setChecked(config->bLimitMaxTaskAmount != 0);
    m_taskLimit = WithId(shell::settingspage::NumberEdit(config->nLimitTaskAmount), kTaskLimit);
    m_priority = WithId(new QComboBox, kPriority);
    // The order of the items is the order of the values of ProgramPriority: the index is cast from
    // the enum here and back to it in OnOK. Inserting or moving an item without the enum would
    // store another priority than the one shown.
    m_priority->addItems({"Normal", "Low", "Lowest", "Idle"});
    m_priority->setCurrentIndex(static_cast<int>(config->iProgramPriority));
    auto* runGroup = new QGroupBox(QStringLiteral(" Opciones de Ejecución "));
    auto* runLayout = new QGridLayout(runGroup);
    runLayout->addWidget(m_limitTasks, 0, 0);
    runLayout->addWidget(m_taskLimit, 0, 1);
    runLayout->addWidget(new QLabel(QStringLiteral("Prioridad del Programa")), 1, 0);
    runLayout->addWidget(m_priority, 1, 1);

    m_tempType = WithId(new QComboBox, kTempType);
    // The index is cast to and from TempFolderType, so these items too must follow the order of
    // the enum.
    m_tempType->addItems({"Windows temp", "Backup folder", "User defined"});
    m_tempType->setCurrentIndex(static_cast<int>(config->iTempType));
    m_tempFolder = WithId(new QLineEdit, kTempFolder);
    m_browseTemp = WithId(shell::settingspage::BrowseButton(browseIcon), kBrowseTemp);
    auto* tempGroup = new QGroupBox(QStringLiteral(" Ubicación de Carpeta Temporal "));
    auto* tempLayout = new QHBoxLayout(tempGroup);
    tempLayout->addWidget(m_tempType);
    tempLayout->addWidget(m_tempFolder, 1);
    tempLayout->addWidget(m_browseTemp);

    m_limitBackupLog = WithId(new QCheckBox(QStringLiteral("Limitar Archivo Backup log")), kLimitBackupLog);
    m_limitBackupLog->setChecked(config->bLimitBKLog != 0);
    m_backupLogSize = WithId(shell::settingspage::NumberEdit(config->nLimitBKLog), kBackupLogSize);
    m_limitConfigLog = WithId(new QCheckBox(QStringLiteral("Limitar Archivo Config log")), kLimitConfigLog);
    m_limitConfigLog->setChecked(config->bLimitCfgLog != 0);
    m_configLogSize = WithId(shell::settingspage::NumberEdit(config->nLimitCfgLog), kConfigLogSize);
    auto* logGroup = new QGroupBox(QStringLiteral(" Logging "));
    auto* logLayout = new QGridLayout(logGroup);
    logLayout->addWidget(m_limitBackupLog, 0, 0);
    logLayout->addWidget(m_backupLogSize, 0, 1);
    logLayout->addWidget(new QLabel(QStringLiteral("Kb")), 0, 2);
    logLayout->addWidget(m_limitConfigLog, 1, 0);
    logLayout->addWidget(m_configLogSize, 1, 1);
    logLayout->addWidget(new QLabel(QStringLiteral("Kb")), 1, 2);

    auto* lastCopyGroup = new QGroupBox(QStringLiteral(" Última Copia Local Guardada "));
    auto* lastCopyNote = new QLabel(QString::fromStdString(common::GetProgramText(kProgramTextLastCopyNote)));
    lastCopyNote->setWordWrap(true);
    (new QVBoxLayout(lastCopyGroup))->addWidget(lastCopyNote);

    auto* layout = new QVBoxLayout(this);
    for (QWidget* group : {static_cast<QWidget*>(backupGroup), static_cast<QWidget*>(runGroup),
                           static_cast<QWidget*>(tempGroup), static_cast<QWidget*>(logGroup),
                           static_cast<QWidget*>(lastCopyGroup)})
        layout->addWidget(group);
    layout->addStretch();

    shell::settingspage::EnableByCheck(m_limitTasks, m_taskLimit);
    shell::settingspage::EnableByCheck(m_limitBackupLog, m_backupLogSize);
    shell::settingspage::EnableByCheck(m_limitConfigLog, m_configLogSize);
    connect(m_tempType, &QComboBox::currentIndexChanged, this, [this] { OnTempTypeChange(); });
    // The temporary folder depends on the backup folder only for this type, so only then is the
    // typed text taken into m_config before OK, to show the new result. It is neither trimmed nor
    // checked here; OnOK does both.
    connect(m_backupFolder, &QLineEdit::editingFinished, this, [this] {
        if (m_config->iTempType == projects::TempFolderType::InBackupFolder) {
            m_config->BackupFolder = gui::TakenText(m_backupFolder->text(), m_config->BackupFolder);
            ShowTempFolder();
        }
    });
    connect(browseBackup, &QPushButton::clicked, this, [this] {
        CFolderBrowser browser;
        browser.title = "Elige la ubicación de \"\\Backup\"";
        browser.folder = m_backupFolder->text().toStdString();
        if (browser.Browse(this) == CFolderBrowser::kChosen) {
            // A browsed folder is stored whatever the type of temporary folder, unlike a typed
            // one. m_config must be set before ShowTempFolder, which reads the backup folder from
            // there and not from the edit.
            m_config->BackupFolder = browser.folder;
            m_backupFolder->setText(QString::fromStdString(browser.folder));
            ShowTempFolder();
        }
    });
    connect(m_browseTemp, &QPushButton::clicked, this, [this] {
        CFolderBrowser browser;
        browser.title = "Elige la ubicación de\"\\Temp\"";
        browser.folder = m_tempFolder->text().toStdString();
        if (browser.Browse(this) == CFolderBrowser::kChosen) {
            // ShowTempFolder enables this button only for the user's own folder, so the choice
            // cannot overwrite sTempFolder while the edit shows a derived one.
            m_config->sTempFolder = browser.folder;
            m_tempFolder->setText(QString::fromStdString(browser.folder));
        }
    });
    ShowTempFolder();
}

// Runs on each change of the combo box's index. m_config still holds the former type on entry, and
// the comparison below relies on that, so the new type is stored only after the user's text has
// been saved.
void CMainCfgPropPage::OnTempTypeChange() {
    // currentIndex is -1 when nothing is selected; it is raised to 0, the first item, so that no
    // negative number is cast to the enum.
    const auto type = static_cast<projects::TempFolderType>(std::max(m_tempType->currentIndex(), 0));
    // The user's folder is kept before the edit shows another one.
    if (m_config->iTempType == projects::TempFolderType::InChosenFolder && type != m_config->iTempType)
        m_config->sTempFolder = gui::TakenText(m_tempFolder->text(), m_config->sTempFolder);
    m_config->iTempType = type;
    ShowTempFolder();
}

// Brings the edit and its button in line with the type in m_config. The user's own folder can be
// edited; for the other types the edit is read-only and shows the folder computed by
// GetTempFolderOf. The edit's text is replaced, so whatever was typed must be saved before the
// call.
void CMainCfgPropPage::ShowTempFolder() {
    const bool chosen = m_config->iTempType == projects::TempFolderType::InChosenFolder;
    m_tempFolder->setReadOnly(!chosen);
    m_browseTemp->setEnabled(chosen);
    m_tempFolder->setText(gui::ShownText(
        chosen ? m_config->sTempFolder
               : CZkBkConfig::GetTempFolderOf(m_config->iTempType, m_config->BackupFolder, m_config->sTempFolder)));
}

// Returns false in every case, so that OnOK can tell the user, move the focus to the faulty field
// and refuse in a single return statement.
bool CMainCfgPropPage::Refuse(const QString& text, QLineEdit* field) {
    gui::AskMessageBox(QMessageBox::Warning, QStringLiteral("Parametros Principales"), text, QMessageBox::Ok, this);
    field->setFocus();
    field->selectAll();
    return false;
}

// Works in two halves: up to the second loop over the numbers it only reads and checks, and after
// that it only stores. A refusal therefore leaves m_config as it was on entry, and a new check
// belongs in the first half.
bool CMainCfgPropPage::OnOK() {
    // A folder the person did not change keeps its bytes (ShownText), whatever their encoding.
    const std::string backupFolder =
        common::AddBackslash(gui::TakenText(m_backupFolder->text().trimmed(), m_config->BackupFolder));
    if (const platform::Status usable = shell::CheckBackupFolder(backupFolder); !usable)
        return Refuse(QStringLiteral("No se puede usar la carpeta para el Backup:\n") +
                          QString::fromStdString(common::SpanishErrorText(usable.GetError())),
                      m_backupFolder);
    // Each row ties an edit to its range and, by reference, to the setting it fills, so one table
    // serves both the check and the store. The limits are inclusive: 255 tasks pass, 256 do not.
    // The check boxes are not consulted, so a limit that is switched off still needs a valid
    // number.
    const struct {
        QLineEdit* field;
        int lowest;
        int highest;
        int32_t& value;
    } numbers[] = {
        {m_taskLimit, 1, 255, m_config->nLimitTaskAmount},
        {m_backupLogSize, 10, 1000000, m_config->nLimitBKLog},
        {m_configLogSize, 5, 1000000, m_config->nLimitCfgLog},
    };
    // The folder typed for "User defined" is read as it stands, before anything shows another.
    const auto tempType = static_cast<projects::TempFolderType>(std::max(m_tempType->currentIndex(), 0));
    // For the other types the edit holds a derived folder, so this value means something only when
    // the type is the user's own folder; both uses below test for that.
    const std::string tempFolder = common::AddBackslash(gui::TakenText(m_tempFolder->text().trimmed(), m_config->sTempFolder));
    if (tempType == projects::TempFolderType::InChosenFolder) {
        if (const platform::Status usable = projects::CheckExistingFolderSetting(tempFolder, "La carpeta temporal");
            !usable)
            return Refuse(QString::fromStdString(common::SpanishErrorText(usable.GetError())), m_tempFolder);
    }
    for (const auto& number : numbers) {
        if (!shell::settingspage::ReadNumber(number.field, number.lowest, number.highest))
            return Refuse(QStringLiteral("Ingrese un número entre %1 y %2.").arg(number.lowest).arg(number.highest),
                          number.field);
    }
    // The loop above returned on the first field without a valid number, so each ReadNumber here
    // has a value to dereference. Storing within that loop would leave the earlier numbers changed
    // when a later one is refused.
    for (const auto& number : numbers)
        number.value = *shell::settingspage::ReadNumber(number.field, number.lowest, number.highest);
    m_config->BackupFolder = backupFolder;
    // The edit gets the stored form, trimmed and with the ending that AddBackslash gives, so that
    // field and setting agree afterwards.
    m_backupFolder->setText(gui::ShownText(backupFolder));
    m_config->bLimitMaxTaskAmount = m_limitTasks->isChecked() ? 1 : 0;
    m_config->iProgramPriority = static_cast<projects::ProgramPriority>(std::max(m_priority->currentIndex(), 0));
    m_config->bLimitBKLog = m_limitBackupLog->isChecked() ? 1 : 0;
    m_config->bLimitCfgLog = m_limitConfigLog->isChecked() ? 1 : 0;
    m_config->iTempType = tempType;
    // For the other types sTempFolder stays untouched, which keeps the user's folder for the day
    // that type is chosen again.
    if (tempType == projects::TempFolderType::InChosenFolder) {
        m_config->sTempFolder = tempFolder;
        m_tempFolder->setText(gui::ShownText(tempFolder));
    }
    return true;
}
