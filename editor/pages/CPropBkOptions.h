#pragma once
// The project's default file options, a sub-page of the project page: the options word with the
// compression list offering no "Default", plus "Archivos Bloqueados" (locked files, which come only
// with open files) and "Mantener Eliminados" (keep what was deleted from the disk in the catalogue).
// The host sets uFileOptions, bRemoveUnexisting and bEnableLocked, loads, and reads them back after
// a save. Window thread only.

#include "gui/filetypes/CPropBkFileOptions.h"

class CPropBkOptions : public CPropBkFileOptions {
    Q_OBJECT
public:
    enum OwnControl {
        kLocked = 1375,
        kKeepDeleted = 1310,
    };

    explicit CPropBkOptions(QWidget* parent = nullptr);

    bool SaveData(bool save) override;

    bool bRemoveUnexisting = true;  // the negation of "Mantener Eliminados"
    bool bEnableLocked = false;

private:
    QCheckBox* m_locked;
    QCheckBox* m_keepDeleted;
};
