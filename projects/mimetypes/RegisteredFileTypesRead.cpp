// The reading of the MIME database, through Qt: in a library of its own, so that only the programs
// that show file types (the windows) link Qt Core and pay for loading it.

#include "projects/filetypes/RegisteredFileTypes.h"

#include <algorithm>
#include <cctype>
#include <set>

#include <QMimeDatabase>
#include <QMimeType>

#include "projects/filetypes/FileMask.h"
#include "platform/core/TextParts.h"

namespace {

struct RegisteredType {
    std::string suffix;  // lower case, without the dot
    std::string description;
    std::string iconName;  // the type's icon and its generic icon, as an icon location
};

// Every suffix once, the first type that claims it wins; the database lists types by name.
std::vector<RegisteredType> ReadMimeDatabase() {
    QMimeDatabase database;
    QList<QMimeType> types = database.allMimeTypes();
    std::sort(types.begin(), types.end(), [](const QMimeType& a, const QMimeType& b) { return a.name() < b.name(); });
    std::vector<RegisteredType> result;
    std::set<std::string> seen;
    for (const QMimeType& type : types) {
        for (const QString& suffix : type.suffixes()) {
            const std::string lower = projects::LowerText(suffix.toStdString());
            if (lower.empty() || !std::isalpha(static_cast<unsigned char>(lower.front())) || !seen.insert(lower).second)
                continue;
            std::string icon = type.iconName().toStdString();
            const std::string generic = type.genericIconName().toStdString();
            if (!generic.empty() && generic != icon)
                icon += (icon.empty() ? "" : ",") + generic;
            result.push_back({lower, std::string(platform::TrimSpace(type.comment().toStdString(), platform::TrimEnds::Back)), icon});
        }
    }
    std::sort(result.begin(), result.end(),
              [](const RegisteredType& a, const RegisteredType& b) { return a.suffix < b.suffix; });
    return result;
}

std::shared_ptr<const RegisteredFileTypes::Snapshot> ReadSnapshot() {
    auto snapshot = std::make_shared<RegisteredFileTypes::Snapshot>();
    for (const RegisteredType& type : ReadMimeDatabase()) {
        const std::string description = type.description.empty() ? "File '" + type.suffix + "'" : type.description;
        snapshot->Types.Add(CBkFileType{description, "*." + type.suffix, "", CBkFileType::kRegisteredTypeFlags});
        snapshot->IconLocations.push_back(type.iconName);
    }
    return snapshot;
}

}  // namespace

std::shared_ptr<const RegisteredFileTypes::Snapshot> RegisteredFileTypes::Get() {
    // Read under the lock: a second reader waits for the one read rather than making its own.
    std::lock_guard<std::mutex> lock(s_lock);
    if (!s_current)
        s_current = ReadSnapshot();
    return s_current;
}

