#pragma once
// A cache of icon locations and of the icons taken from them, each location taken at most once per
// size. A location is either a file ("/path/picture.ico,0": the file's first icon) or names of icons
// of the desktop's icon theme, the first one the theme has winning ("application-pdf,x-office-document").
// Icons need a QGuiApplication; locations do not.

#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include <QIcon>

class CBkIconCache {
public:
    CBkIconCache() = default;
    CBkIconCache(const CBkIconCache&) = delete;
    CBkIconCache& operator=(const CBkIconCache&) = delete;
    ~CBkIconCache() { RemoveAll(); }

    // A new record for the location (no check for an existing one); returns its index.
    int Add(const std::string& location);
    // The index of the record with exactly this location, or -1.
    int IndexOf(const std::string& location) const;
    // The record's icon of the requested size (32 or 16 pixels), taken on first use; a null icon
    // when there is no such record or no icon at the location (tried again at the next call).
    QIcon GetIcon(int index, bool large);
    // Forgets every record; the count of records ever added stays, so indexes are never reused.
    void RemoveAll();

    int GetCount() const { return m_count; }

    // Lets theme lookups find mime-type icons where the platform names no icon theme (offscreen,
    // minimal desktops): the XDG icon folders are searched and Adwaita (else hicolor) becomes the theme.
    static void EnsureIconTheme();
    // The icon as one pixmap of exactly extent x extent pixels (smaller pictures are scaled up);
    // a null icon when it has no picture.
    static QIcon AtExtent(const QIcon& icon, int extent);

private:
    struct Record {
        std::string location;
        int index = 0;
        QIcon smallIcon;
        QIcon largeIcon;
    };

    static QIcon Extract(const std::string& location, bool large);

    int m_count = 0;
    std::unordered_map<std::string, Record*> m_byLocation;
    std::map<int, std::unique_ptr<Record>> m_byIndex;
};
