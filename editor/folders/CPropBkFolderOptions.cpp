/*
 * Binds the folder page's options tab to the entry that the owner has bound at the time of each
 * call, so a change of selection needs no notice here. Loading goes from the entry through
 * uFileOptions into the controls, and saving takes the same path back, with the defaults switch
 * merged in as one bit of the same word.
 */
#include "editor/folders/CPropBkFolderOptions.h"

#include <QCheckBox>
#include <QLayout>

#include "editor/folders/CPropBkFolder.h"
#include "gui/widgets/ControlId.h"
#include "projects/project/CBkFolderItem.h"

namespace {

// Searches all levels below the widget and gives null for an unknown id, which callers must check.
QWidget* FindControl(QWidget* within, int id) {
    for (QWidget* child : within->findChildren<QWidget*>())
        if (gui::GetControlId(child) == id)
            return child;
    return nullptr;
}

}  // namespace

CPropBkFolderOptions::CPropBkFolderOptions(QWidget* parent) : CPropBkFileOptions(parent, 0xFFFF) {
    m_useDefaults = new QCheckBox(QStringLiteral("Predeterminar como Principal"), this);
    gui::SetControlId(m_useDefaults, kUseDefaults);
    OwnerArea()->addWidget(m_useDefaults);
    // clicked fires for the user only, not for setChecked, so loading an entry does not write it
    // back.
    connect(m_useDefaults, &QCheckBox::clicked, this, [this] {
        FollowUseDefaults();
        ApplyNow();
    });
    if (auto* hidden = qobject_cast<QCheckBox*>(FindControl(this, kHiddenFiles)))
        connect(hidden, &QCheckBox::clicked, this, [this] { ApplyNow(); });
}

void CPropBkFolderOptions::FollowUseDefaults() {
    const bool own = !m_useDefaults->isChecked();
    for (int id : {kByDate, kByContent, kOpenFiles, kHiddenFiles, kCompression})
        if (QWidget* control = FindControl(this, id))
            control->setEnabled(own);
    // The change kind needs both conditions: with the defaults on it stays off even if by-date is
    // checked.
    if (QWidget* kind = FindControl(this, kChangeKind)) {
        auto* byDate = qobject_cast<QCheckBox*>(FindControl(this, kByDate));
        kind->setEnabled(own && byDate && byDate->isChecked());
    }
}

void CPropBkFolderOptions::ApplyNow() {
    // Which files the backup takes depends on these two at once, so the file list shows it at once.
    SaveData(true);
    if (m_owner)
        m_owner->FillFileList(0);
}

bool CPropBkFolderOptions::SaveData(bool save) {
    CBkFolderItem* entry = m_owner ? m_owner->BoundEntry() : nullptr;
    if (!entry)
        return true;
    if (save) {
        const bool result = CPropBkFileOptions::SaveData(true);
        // The bit is cleared before it is merged, so unchecking the box really removes it.
        entry->uDetectChanges = (uFileOptions & ~projects::DetectChanges::kUseProjectSettings) |
                                (m_useDefaults->isChecked() ? projects::DetectChanges::kUseProjectSettings : 0);
        return result;
    }
    uFileOptions = entry->uDetectChanges;
    m_useDefaults->setChecked((entry->uDetectChanges & projects::DetectChanges::kUseProjectSettings) != 0);
    const bool result = CPropBkFileOptions::SaveData(false);
    // Last, because it reads the check boxes filled just above.
    FollowUseDefaults();
    return result;
}
