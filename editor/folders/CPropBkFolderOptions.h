#pragma once
// The "Default options" tab of the folder page: the folder's file-options word, or "Predeterminar
// como Principal" to take the options of the folders above it and of the project. The options that
// decide which files the backup takes (the defaults switch and hidden files) go into the folder
// entry as they are clicked, and the file list follows; the rest waits for SaveData(true). Window
// thread only.

#include "gui/filetypes/CPropBkFileOptions.h"

class CPropBkFolder;
class QCheckBox;

class CPropBkFolderOptions : public CPropBkFileOptions {
    Q_OBJECT
public:
    enum Control { kUseDefaults = 1124 };

    explicit CPropBkFolderOptions(QWidget* parent = nullptr);

    void SetOwner(CPropBkFolder* owner) { m_owner = owner; }
    bool SaveData(bool save) override;

    QCheckBox* UseDefaults() const { return m_useDefaults; }

private:
    // The option controls are off while the defaults apply.
    void FollowUseDefaults();
    void ApplyNow();

    CPropBkFolder* m_owner = nullptr;
    QCheckBox* m_useDefaults;
};
