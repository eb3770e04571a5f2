#include "projects/CBkIconCache.h"

#include <QFileInfo>
#include <QPixmap>

int CBkIconCache::Add(const std::string& location) {
    auto record = std::make_unique<Record>();
    record->location = location;
    record->index = m_count;
    m_byLocation[location] = record.get();  // the newest record of a location is the one found
    m_byIndex[m_count] = std::move(record);
    return m_count++;
}

int CBkIconCache::IndexOf(const std::string& location) const {
    const auto found = m_byLocation.find(location);
    return found == m_byLocation.end() ? -1 : found->second->index;
}

QIcon CBkIconCache::GetIcon(int index, bool large) {
    const auto found = m_byIndex.find(index);
    if (found == m_byIndex.end())
        return QIcon();
    QIcon& slot = large ? found->second->largeIcon : found->second->smallIcon;
    if (slot.isNull())
        slot = Extract(found->second->location, large);
    return slot;
}

void CBkIconCache::RemoveAll() {
    m_byLocation.clear();
    m_byIndex.clear();
}

// The icon is reduced to one pixmap of the asked size, so that both sizes can live in one record
// and a list shows what the cache holds.
QIcon CBkIconCache::Extract(const std::string& location, bool large) {
    const int extent = large ? 32 : 16;
    QIcon source;
    if (!location.empty() && location.front() == '/') {
        // "path,n": the path may itself hold commas; the icon number is always 0 here.
        const QString path = QString::fromStdString(location.substr(0, location.rfind(',')));
        if (QFileInfo(path).isFile())
            source = QIcon(path);
    } else {
        for (const QString& name : QString::fromStdString(location).split(',', Qt::SkipEmptyParts)) {
            source = QIcon::fromTheme(name);
            if (!source.isNull())
                break;
        }
    }
    if (source.isNull())
        return QIcon();
    const QPixmap pixmap = source.pixmap(extent, extent);
    return pixmap.isNull() ? QIcon() : QIcon(pixmap);
}
