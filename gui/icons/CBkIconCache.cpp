#include "gui/icons/CBkIconCache.h"

#include <QDir>
#include <QFileInfo>
#include <QPixmap>

#include "platform/core/Places.h"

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
        EnsureIconTheme();
        for (const QString& name : QString::fromStdString(location).split(',', Qt::SkipEmptyParts)) {
            source = QIcon::fromTheme(name);
            if (!source.isNull())
                break;
        }
    }
    return AtExtent(source, extent);
}

QIcon CBkIconCache::AtExtent(const QIcon& icon, int extent) {
    if (icon.isNull())
        return QIcon();
    QPixmap pixmap = icon.pixmap(extent, extent);
    if (pixmap.isNull())
        return QIcon();
    if (pixmap.width() != extent || pixmap.height() != extent)
        pixmap = pixmap.scaled(extent, extent, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return QIcon(pixmap);
}

void CBkIconCache::EnsureIconTheme() {
    if (!QIcon::themeName().isEmpty())
        return;
    // Platforms without a desktop theme (offscreen, minimal) search only the program's resources.
    QStringList dataDirs = qEnvironmentVariable("XDG_DATA_DIRS").split(':', Qt::SkipEmptyParts);
    if (dataDirs.isEmpty())
        dataDirs = {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")};
    dataDirs.prepend(QString::fromStdString(platform::DataHome()));
    QStringList paths = QIcon::themeSearchPaths();
    for (const QString& folder : QStringList{QDir::homePath() + "/.icons"} + dataDirs) {
        const QString icons = folder.endsWith("/.icons") ? folder : folder + "/icons";
        if (!paths.contains(icons))
            paths << icons;
    }
    QIcon::setThemeSearchPaths(paths);
    for (const QString& folder : paths) {
        if (QFileInfo(folder + "/Adwaita/index.theme").isFile()) {
            QIcon::setThemeName(QStringLiteral("Adwaita"));
            return;
        }
    }
    QIcon::setThemeName(QStringLiteral("hicolor"));
}
