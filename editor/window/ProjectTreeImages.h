#pragma once
// The pictures of the project editor's tree: a node's picture (normal and selected) with the mark
// of its folder entry's include method drawn over its corner. Pictures come from the desktop's icon
// theme, else from the style; the marks are drawn here. Needs a QGuiApplication; window thread only.

#include <map>
#include <tuple>

#include <QIcon>

class ProjectTreeImages {
public:
    // Node pictures, by the image indexes of the tree's image list (normal, selected).
    enum Image {
        kAddRoot = 1,
        kFolder = 2,        // the project, and folders found on disk
        kFolderOpen = 3,
        kRoot = 6,
        kRootOpen = 7,
        kListedOnly = 8,    // folders the project lists that are not on disk
        kListedOnlyOpen = 9,
    };
    static constexpr int kExtent = 16;

    // The node's icon: `image` normally, `selectedImage` while selected, with the overlay of the
    // include method (0 listed types, 1 all files, 2 disabled; -1 none). Made once per combination.
    QIcon Icon(int image, int selectedImage, int includeMethod);

private:
    QIcon Base(int image) const;
    std::map<std::tuple<int, int, int>, QIcon> m_made;
};
