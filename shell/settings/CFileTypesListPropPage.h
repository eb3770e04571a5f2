#pragma once
// "Plantillas": the project templates (*.fsh in the Plugin folder) with their description, default
// folder and the two type lists. The page writes template files at once: a new one when it is
// made, a changed one when the user switches to another template and agrees, or on OK; removing
// deletes the file. The copy's template list follows, and IsChanged tells the caller that the live
// list must follow even when the sheet is cancelled.

#include <QDialog>

#include <optional>
#include <string>

#include "projects/filetypes/CBkProjectTemplate.h"
#include "projects/filetypes/CBkTemplateInfo.h"
#include "shell/settings/CConfigPage.h"

class CFileTypesListSub;
class CTabPageCtrl;
class CZkBkConfig;
class QComboBox;
class QLineEdit;
class QPushButton;

// "Introduce el Nombre de la Plantilla": the name of a new template (its file name).
class CTemplateNameDialog : public QDialog {
    Q_OBJECT
public:
    explicit CTemplateNameDialog(QWidget* owner);
    std::string Name() const;
    void accept() override;

private:
    QLineEdit* m_name;
};

class CFileTypesListPropPage : public CConfigPage {
    Q_OBJECT
public:
    enum Control {
        kTemplate = 1030,
        kDescription = 1225,
        kFolder = 1226,
        kSelectFolder = 1281,
        kTabs = 1223,
        kNew = 1137,
        kRemove = 1224,
    };

    explicit CFileTypesListPropPage(CZkBkConfig* config, QWidget* parent = nullptr);

    bool IsChanged() const { return m_templatesChanged; }
    // The description and the default folder as typed: one line each, no control character.
    bool CheckValues() override;
    bool OnOK() override;
    // The template file OK wrote gets its former bytes back, and its record in the copy too.
    platform::Status UndoOK() override;

    void OnSelChangeTemplate();
    void OnNewTemplate();
    void OnRemoveTemplate();

    const CBkProjectTemplate& Current() const { return m_current; }
    CFileTypesListSub* IncludeEditor() const { return m_include; }

private:
    void LoadSelected();
    void ShowTemplate();
    void TakeInput();
    // Refuses, saying why, a description or folder that one line of the file cannot hold.
    bool CheckTyped();
    // Writes the template's file, then its record in the copy's list; false (the list untouched)
    // when the file failed.
    bool WriteTemplate(CBkProjectTemplate& templ);
    void TellWriteFailed(const CBkProjectTemplate& templ);
    void MarkChanged();
    void SetFolderText(const QString& text);

    // What the last OK replaced: the template file's former bytes and the copy's record of it.
    struct WrittenByOK {
        std::string path;
        bool existed;  // false: OK made the file
        std::string bytes;
        CBkTemplateInfo record;
    };

    CZkBkConfig* m_config;
    std::optional<WrittenByOK> m_writtenByOK;
    CBkProjectTemplate m_current;
    bool m_templateChanged = false;
    bool m_templatesChanged = false;
    bool m_showing = false;
    QComboBox* m_templates;
    QLineEdit* m_description;
    QLineEdit* m_folder;
    CTabPageCtrl* m_tabs;
    CFileTypesListSub* m_include;
    CFileTypesListSub* m_exclude;
    QPushButton* m_remove;
};
