/*
 * Looks an icon number up in a fixed table that pairs it with a theme icon name and a fallback
 * from the widget style.
 */
#include "editor/wizard/WizardIcons.h"

#include <QApplication>
#include <QStyle>

namespace editor {

QIcon WizardIcon(int id) {
    struct Entry {
        int id;
        const char* themeName;
        QStyle::StandardPixmap fallback;
    };
    static const Entry kIcons[] = {
        {kIconFolder, "folder", QStyle::SP_DirIcon},
        {kIconTemplate, "text-x-generic", QStyle::SP_FileIcon},
        {kIconMail, "internet-mail", QStyle::SP_FileDialogInfoView},
        {kIconShell, "user-desktop", QStyle::SP_DesktopIcon},
        {kIconAddFolder, "folder-new", QStyle::SP_FileDialogNewFolder},
        {kIconDeleteFolder, "edit-delete", QStyle::SP_TrashIcon},
        {kIconEditFolder, "document-properties", QStyle::SP_FileDialogDetailedView},
    };
    for (const Entry& entry : kIcons) {
        // The fallback is an argument, so the style is asked for it even when the theme has the
        // icon; a QApplication must therefore exist before the call.
        if (entry.id == id)
            return QIcon::fromTheme(QString::fromLatin1(entry.themeName),
                                    QApplication::style()->standardIcon(entry.fallback));
    }
    return {};
}

}  // namespace editor
