/*
 * Keeps the icons of a list view at one size in a vector whose positions are the indexes, so after
 * Create numbering restarts at 0.
 */
#include "gui/icons/CBkImageList.h"

#include "gui/icons/CBkIconCache.h"

void CBkImageList::Create(int extent) {
    m_extent = extent;
    m_images.clear();
}

int CBkImageList::Add(const QIcon& icon) {
    QIcon image = CBkIconCache::AtExtent(icon, m_extent);
    if (image.isNull())
        return -1;
    m_images.push_back(std::move(image));
    return GetImageCount() - 1;
}

QIcon CBkImageList::GetIcon(int index) const {
    return index >= 0 && index < GetImageCount() ? m_images[static_cast<size_t>(index)] : QIcon();
}
