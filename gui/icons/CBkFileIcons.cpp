/*
 * Turns a file name into an image index by way of its lower-cased extension. GetIconIndex sends
 * programs and icon files to OwnIconIndex and the rest to RegisteredIconIndex; both add an image
 * on first need and record it in m_imageMap. Create has to run first, as it puts in the built-in
 * pictures that both fall back on.
 */
#include "gui/icons/CBkFileIcons.h"

#include "common/PathText.h"
#include "gui/icons/BuiltInFileIcons.h"
#include "gui/icons/CBkImageList.h"
#include "projects/filetypes/FileMask.h"
#include "projects/filetypes/RegisteredFileTypes.h"

namespace {

constexpr int kOwnIconKeyBase = gui::kBuiltInFileIconCount;

}  // namespace

void CBkFileIcons::Create(bool large) {
    Clear();
    if (!m_imageList)
        return;
    m_large = large;
    m_imageList->Create(large ? 32 : 16);
    m_imageList->SetBackgroundColour(BackgroundColour);
    // These must be the first images, in enumeration order, because the fallbacks return the
    // enumerator itself as the image index.
    for (int i = 0; i < gui::kBuiltInFileIconCount; ++i)
        AddImage(i, gui::GetBuiltInFileIcon(static_cast<gui::BuiltInFileIcon>(i), 16));
}

void CBkFileIcons::Clear() {
    // List, maps and caches are emptied together, since the maps hold indexes into the list and
    // keys made from cache records.
    if (m_imageList)
        m_imageList->RemoveAll();
    m_imageMap.clear();
    m_maskImages.clear();
    m_ownIcons.RemoveAll();
    m_registeredIcons.RemoveAll();
}

int CBkFileIcons::AddImage(int key, const QIcon& icon) {
    const int index = m_imageList->Add(icon);
    // A failed add leaves no key behind, and the negative index tells the caller.
    if (index >= 0)
        m_imageMap[key] = index;
    return index;
}

int CBkFileIcons::GetIconIndex(const std::string& fileName) {
    if (!m_imageList)
        return -1;
    // GCC 12 false positive: -Wrestrict inside std::string's insert, inlined at -O2.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
    const std::string mask = "*" + projects::LowerText(common::GetFileExt(fileName));
#pragma GCC diagnostic pop
    if (mask == "*.exe" || mask == "*.ico")
        return OwnIconIndex(fileName, mask);
    return RegisteredIconIndex(mask);
}

// Programs and icon files show their own first icon.
int CBkFileIcons::OwnIconIndex(const std::string& fileName, const std::string& mask) {
    // The ",0" makes the "path,n" form that CBkIconCache::Extract cuts at the last comma.
    const std::string location = fileName + ",0";
    int record = m_ownIcons.IndexOf(location);
    if (record == -1) {
        record = m_ownIcons.Add(location);
        const QIcon icon = m_ownIcons.GetIcon(record, false);
        // After a failure the record stays in the cache without an image key, so later calls skip
        // the extraction and go straight to the fallback.
        if (icon.isNull() || AddImage(record + kOwnIconKeyBase, icon) < 0)
            record = -1;
    }
    if (record != -1) {
        const auto found = m_imageMap.find(record + kOwnIconKeyBase);
        if (found != m_imageMap.end())
            return found->second;
    }
    return mask == "*.exe" ? static_cast<int>(gui::BuiltInFileIcon::ApplicationWindow)
                           : static_cast<int>(gui::BuiltInFileIcon::BlankDocument);
}

int CBkFileIcons::RegisteredIconIndex(const std::string& mask) {
    const auto known = m_maskImages.find(mask);
    if (known != m_maskImages.end())
        return known->second;
    int image = static_cast<int>(gui::BuiltInFileIcon::BlankDocument);
    bool settled = true;  // a failed extraction is tried again at the next call
    const std::shared_ptr<const RegisteredFileTypes::Snapshot> registered = RegisteredFileTypes::Get();
    const int type = registered->Types.Find(mask);
    // IconLocations is indexed by the position found in Types, so both must come from the same
    // snapshot.
    const std::string& location = type >= 0 ? registered->IconLocations[static_cast<size_t>(type)] : std::string();
    if (!location.empty()) {
        int record = m_registeredIcons.IndexOf(location);
        if (record < 0)
            record = m_registeredIcons.Add(location);
        // Negative keys stay clear of the other two kinds: record 0 gets -1, record 2 gets -3.
        // Masks that share an icon location share the record, and so the image.
        const int key = -(record + 1);
        const auto found = m_imageMap.find(key);
        if (found != m_imageMap.end()) {
            image = found->second;
        } else {
            const int added = AddImage(key, m_registeredIcons.GetIcon(record, m_large));
            if (added >= 0)
                image = added;
            else
                settled = false;
        }
    }
    // A type without a registered icon is remembered too, as the blank document, until the next
    // Clear.
    if (settled)
        m_maskImages[mask] = image;
    return image;
}
