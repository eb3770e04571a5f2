#pragma once
// The images of one list view, by index: every image has the list's size. The view shows image i
// of a row through GetIcon(i). Needs a QGuiApplication.

#include <vector>

#include <QColor>
#include <QIcon>

class CBkImageList {
public:
    // Square images of `extent` pixels.
    explicit CBkImageList(int extent = 16) : m_extent(extent) {}

    int GetExtent() const { return m_extent; }
    // Empties the list and sets the size of the images added from now on.
    void Create(int extent);
    void SetBackgroundColour(const QColor& colour) { m_background = colour; }
    const QColor& GetBackgroundColour() const { return m_background; }

    // Adds a copy of the icon at the list's size; returns its index, -1 for a null icon.
    int Add(const QIcon& icon);
    int GetImageCount() const { return static_cast<int>(m_images.size()); }
    // A null icon for an index out of range.
    QIcon GetIcon(int index) const;
    void RemoveAll() { m_images.clear(); }

private:
    int m_extent;
    QColor m_background = Qt::white;
    std::vector<QIcon> m_images;
};
