#pragma once
// The file-type icons of one list view: for a file name, the index of its type's icon in the
// view's image list, added the first time the type is seen. Icons come from the program's own
// pictures (BuiltInFileIcons.h), from icon files themselves, and from the icon the desktop
// registers for the type (RegisteredFileTypes.h). Belongs to the thread of its view.

#include <map>
#include <string>
#include <unordered_map>

#include <QColor>

#include "gui/icons/CBkIconCache.h"

class CBkImageList;

class CBkFileIcons {
public:
    CBkFileIcons() = default;
    CBkFileIcons(const CBkFileIcons&) = delete;
    CBkFileIcons& operator=(const CBkFileIcons&) = delete;
    ~CBkFileIcons() { Clear(); }

    // The view's image list (not owned); null when the view lets it go.
    void SetImageList(CBkImageList* imageList) { m_imageList = imageList; }
    // Starts afresh: 32-pixel (large) or 16-pixel images, the four built-in pictures first.
    void Create(bool large);
    // Empties the image list and forgets every icon seen.
    void Clear();
    // The image of the file's type; -1 without an image list.
    int GetIconIndex(const std::string& fileName);

    QColor BackgroundColour = Qt::white;

private:
    int AddImage(int key, const QIcon& icon);
    int OwnIconIndex(const std::string& fileName, const std::string& mask);
    int RegisteredIconIndex(const std::string& mask);

    CBkImageList* m_imageList = nullptr;
    // Icon key -> image index: 0-3 the built-in pictures, record + 4 an own icon, -(r + 1) record r
    // of the registered types' icons.
    std::map<int, int> m_imageMap;
    // The image found for a registered mask, so that long lists cost one lookup per row.
    std::unordered_map<std::string, int> m_maskImages;
    CBkIconCache m_ownIcons;
    CBkIconCache m_registeredIcons;
    bool m_large = false;
};
