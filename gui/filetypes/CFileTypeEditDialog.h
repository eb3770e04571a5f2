#pragma once
// Adds or edits one file type of a list: its mask ("Extensión"), its description and, for an
// include list, the file options of the type. OK checks the mask (not empty, a "." inside, not a
// mask that takes every file, not one the list already holds for another type) and keeps the
// dialog open with a message until it is right. Window thread only.

#include <QDialog>
#include <QString>

#include "projects/filetypes/CBkFileTypeList.h"

class CPropBkFileOptions;
class QLineEdit;

class CFileTypeEditDialog : public QDialog {
    Q_OBJECT
public:
    enum Control {
        kExtension = 1075,
        kDescription = 1076,
    };
    // The word of a new include type.
    static constexpr int32_t kNewTypeFlags = 0x26;

    // `item` is the type as it stands (a new one: CBkFileType{.flags = kNewTypeFlags}); `list` the
    // list it belongs to (not owned, may be null) and `index` its place there, -1 for a new type.
    // Without `showOptions` the options are hidden and the type's word becomes 0.
    CFileTypeEditDialog(const QString& caption, const CBkFileType& item, const CBkFileTypeList* list, int index,
                        bool showOptions, QWidget* owner);

    // The type as confirmed (after OK).
    const CBkFileType& Item() const { return m_item; }

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Refuse(const QString& text);

    const CBkFileTypeList* m_list;
    int m_index;
    bool m_showOptions;
    CBkFileType m_item;
    QLineEdit* m_extension;
    QLineEdit* m_description;
    CPropBkFileOptions* m_options;
};
