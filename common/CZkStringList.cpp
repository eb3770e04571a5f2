/*
 * Keeps an ordered list of texts with an integer beside each, and finds key=value items by key.
 * FindKey looks through the leading items first; only when those miss and the list is longer does
 * it build the index, a set of item positions hashed through the item texts. From then on AddItem
 * and SetText keep the set in step, so that each key leads to its lowest position, and RemoveAll
 * drops it. Item and entry accessors hold a pointer to the list and a position, so they read the
 * text as it is at each call and the list must outlive them.
 */
#include "common/CZkStringList.h"

#include "platform/core/TextParts.h"

#include <algorithm>
#include <cctype>
#include <istream>
#include <ostream>

namespace {

constexpr const char* kIndexOutOfRange = "Index is out of range";

}  // namespace

std::string CZkStringListItemRef::GetText() const { return m_list->At(m_index).text; }

std::string CZkStringListEntry::GetValue() const {
    if (m_index < 0)
        return {};
    const std::string& text = m_list->At(m_index).text;
    const size_t equals = text.find('=');
    return equals == std::string::npos ? std::string() : text.substr(equals + 1);
}

// The text is rebuilt from m_key, not edited in place: for an item "  a=1", an entry from
// GetEntry("a") writes "a=2", while one from GetEntryAt keeps the blanks and writes "  a=2".
void CZkStringListEntry::SetValue(std::string_view value) {
    std::string line = m_key + "=";
    line += value;
    if (m_index < 0) {
        m_list->Add(std::move(line));
        m_index = m_list->GetCount() - 1;
    } else {
        m_list->SetText(m_index, std::move(line));
    }
}

const CZkStringList::Item& CZkStringList::At(int i) const {
    if (!IsValidIndex(i))
        throw CZkStringListError(kIndexOutOfRange);
    return m_items[static_cast<size_t>(i)];
}

// The key is a view into the item's own text, so it holds only until that text changes. Position i
// is not checked here.
bool CZkStringList::KeyOf(int i, std::string_view& key) const {
    const std::string_view text = platform::TrimSpace(m_items[static_cast<size_t>(i)].text, platform::TrimEnds::Front);
    const size_t equals = text.find('=');
    if (equals == std::string_view::npos)
        return false;
    key = text.substr(0, equals);
    return true;
}

size_t CZkStringList::KeyHash::operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }

size_t CZkStringList::KeyHash::operator()(int i) const {
    std::string_view key;
    list->KeyOf(i, key);
    return (*this)(key);
}

bool CZkStringList::KeyEqual::operator()(int a, int b) const {
    std::string_view key;
    list->KeyOf(a, key);
    return (*this)(key, b);
}

bool CZkStringList::KeyEqual::operator()(std::string_view key, int i) const {
    std::string_view other;
    return list->KeyOf(i, other) && other == key;
}

bool CZkStringList::KeyEqual::operator()(int i, std::string_view key) const { return (*this)(key, i); }

// Keeps the lowest position of a key. If the index holds item 40 and item 10 receives the same
// key, 40 is taken out before 10 goes in, because the set takes the two for equal and would refuse
// the second. A later duplicate is ignored.
void CZkStringList::IndexAdded(int i) const {
    std::string_view key;
    if (!KeyOf(i, key))
        return;
    const auto found = m_keyIndex.find(key);
    if (found == m_keyIndex.end()) {
        m_keyIndex.insert(i);
    } else if (*found > i) {
        m_keyIndex.erase(found);
        m_keyIndex.insert(i);
    }
}

void CZkStringList::AddItem(std::string text, intptr_t value) {
    m_items.push_back({std::move(text), value});
    if (m_indexed.load(std::memory_order_relaxed))
        IndexAdded(GetCount() - 1);
}

void CZkStringList::BuildIndex() const {
    std::lock_guard lock(m_indexMutex);
    // Several readers may have seen no index and queued at the lock; those after the first find it
    // made and leave.
    if (m_indexed.load(std::memory_order_relaxed))
        return;
    m_keyIndex.reserve(m_items.size());
    for (int i = 0; i < GetCount(); ++i)
        IndexAdded(i);
    // Set last, with release order, so that a lookup that reads true with acquire order also sees
    // the filled set.
    m_indexed.store(true, std::memory_order_release);
}

void CZkStringList::SetText(int i, std::string text) {
    if (!m_indexed.load(std::memory_order_relaxed)) {
        m_items[static_cast<size_t>(i)].text = std::move(text);
        return;
    }
    std::string_view oldKey;
    const bool hadKey = KeyOf(i, oldKey);
    // Removed while the item still holds the old key: the index hashes through the text.
    const bool wasFirst = hadKey && m_keyIndex.find(oldKey) != m_keyIndex.end() && *m_keyIndex.find(oldKey) == i;
    if (wasFirst)
        m_keyIndex.erase(i);
    // A copy, because oldKey points into the text that is about to be replaced.
    const std::string oldKeyText = hadKey ? std::string(oldKey) : std::string();
    m_items[static_cast<size_t>(i)].text = std::move(text);
    if (wasFirst) {
        // Rare (a key renamed): the next item of the old key, if any, becomes its first.
        if (const int next = FindKeyByScan(oldKeyText, i + 1); next >= 0)
            m_keyIndex.insert(next);
    }
    // Runs last: when the new text has the same key as before, position i takes the place back
    // from the later item inserted above.
    IndexAdded(i);
}

void CZkStringList::RemoveAll() {
    m_keyIndex.clear();
    m_indexed.store(false, std::memory_order_relaxed);
    m_items.clear();
}

intptr_t CZkStringList::GetValue(int i) const { return At(i).value; }

CZkStringListItemRef CZkStringList::GetItem(int i) const {
    // Called for its range check alone, so a bad position throws here and not later in GetText.
    At(i);
    return CZkStringListItemRef(*this, i);
}

int CZkStringList::Find(std::string_view text) const {
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].text == text)
            return static_cast<int>(i);
    }
    return -1;
}

int CZkStringList::FindKeyByScan(std::string_view key, int from) const {
    std::string pattern(key);
    pattern += '=';
    for (size_t i = static_cast<size_t>(from); i < m_items.size(); ++i) {
        const std::string& text = m_items[i].text;
        // The cheap substring test first: most items of a section do not hold the key at all.
        if (text.find(pattern) == std::string::npos)
            continue;
        // The pattern may stand further in: "ba=1" holds "a=" but does not start with it.
        if (platform::TrimSpace(text, platform::TrimEnds::Front).starts_with(pattern))
            return static_cast<int>(i);
    }
    return -1;
}

int CZkStringList::FindKey(std::string_view key) const {
    // A key holding "=" can match across an item's first "=", which the index does not cover.
    if (key.find('=') != std::string_view::npos)
        return FindKeyByScan(key, 0);
    if (!m_indexed.load(std::memory_order_acquire)) {
        // The first items in order: the first of them with the key is the first of the list.
        const int scanned = std::min(GetCount(), kScanBeforeIndex);
        std::string_view other;
        for (int i = 0; i < scanned; ++i) {
            if (KeyOf(i, other) && other == key)
                return i;
        }
        // The scan covered the whole list, so a list of up to 32 items is answered here without an
        // index.
        if (scanned == GetCount())
            return -1;
        BuildIndex();
    }
    const auto found = m_keyIndex.find(key);
    return found == m_keyIndex.end() ? -1 : *found;
}

CZkStringListEntry CZkStringList::GetEntry(std::string_view key) {
    return CZkStringListEntry(*this, FindKey(key), std::string(key));
}

CZkStringListEntry CZkStringList::GetEntryAt(int i) {
    const std::string& text = At(i).text;
    const size_t equals = text.find('=');
    return CZkStringListEntry(*this, i, equals == std::string::npos ? std::string() : text.substr(0, equals));
}

void CZkStringList::Serialize(std::ostream& out) const {
    const uint32_t count = static_cast<uint32_t>(m_items.size());
    const char countBytes[4] = {static_cast<char>(count & 0xFF), static_cast<char>((count >> 8) & 0xFF),
                                static_cast<char>((count >> 16) & 0xFF), static_cast<char>((count >> 24) & 0xFF)};
    out.write(countBytes, 4);
    for (const Item& item : m_items) {
        out.write(item.text.data(), static_cast<std::streamsize>(item.text.size()));
        out.write("\r\n", 2);
    }
}

void CZkStringList::Serialize(std::istream& in) {
    unsigned char countBytes[4];
    if (!in.read(reinterpret_cast<char*>(countBytes), 4))
        return;
    // A count with its top bit set becomes negative, and the loop then adds nothing.
    const int32_t count = static_cast<int32_t>(uint32_t{countBytes[0]} | uint32_t{countBytes[1]} << 8 |
                                               uint32_t{countBytes[2]} << 16 | uint32_t{countBytes[3]} << 24);
    std::string line;
    for (int32_t i = 0; i < count; ++i) {
        if (!std::getline(in, line))
            break;
        // When the stream ends without a line feed, a final CR is kept as part of the text.
        const bool endedAtLineFeed = !in.eof();
        if (endedAtLineFeed && !line.empty() && line.back() == '\r')
            line.pop_back();
        Add(line);
    }
}
