#pragma once
// Asks how a file of the folder page's list joins an include or exclude list: as its file type
// ("*.ext") or by its exact name. A file without an extension has no type to add (the mask "*"
// would take every file of the folder), so it is offered by its name only. Modal; window thread only.

#include <string>

#include <QDialog>

class QRadioButton;

class CAddToListDialog : public QDialog {
    Q_OBJECT
public:
    enum Control { kAsType = 1158, kAsName = 1159 };
    enum Choice { kChooseType = 0, kChooseName = 1 };

    CAddToListDialog(bool include, const std::string& fileName, QWidget* parent = nullptr);

    // After OK: 0 as file type, 1 as the exact file name.
    int Choice() const;
    // The mask the choice gives: "*" + the extension, or the file name.
    std::string Mask() const;

    QRadioButton* AsType() const { return m_asType; }
    QRadioButton* AsName() const { return m_asName; }

private:
    std::string m_fileName;
    std::string m_typeMask;
    QRadioButton* m_asType;
    QRadioButton* m_asName;
};
