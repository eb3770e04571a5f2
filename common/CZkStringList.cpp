#include "common/CZkStringList.h"

#include <cctype>
#include <istream>
#include <ostream>

namespace {

constexpr const char* kIndexOutOfRange = "Index is out of range";

std::string_view SkipLeadingSpace(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    return text;
}

}  // namespace

std::string CZkStringListItemRef::GetText() const { return m_list->At(m_index).text; }

std::string CZkStringListEntry::GetValue() const {
    if (m_index < 0)
        return {};
    const std::string& text = m_list->At(m_index).text;
    const size_t equals = text.find('=');
    return equals == std::string::npos ? std::string() : text.substr(equals + 1);
}

void CZkStringListEntry::SetValue(std::string_view value) {
    std::string line = m_key + "=";
    line += value;
    if (m_index < 0) {
        m_list->Add(std::move(line));
        m_index = m_list->GetCount() - 1;
    } else {
        m_list->At(m_index).text = std::move(line);
    }
}

const CZkStringList::Item& CZkStringList::At(int i) const {
    if (!IsValidIndex(i))
        throw CZkStringListError(kIndexOutOfRange);
    return m_items[static_cast<size_t>(i)];
}

CZkStringList::Item& CZkStringList::At(int i) {
    return const_cast<Item&>(static_cast<const CZkStringList&>(*this).At(i));
}

intptr_t CZkStringList::GetValue(int i) const { return At(i).value; }

CZkStringListItemRef CZkStringList::GetItem(int i) const {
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

int CZkStringList::FindKey(std::string_view key) const {
    std::string pattern(key);
    pattern += '=';
    for (size_t i = 0; i < m_items.size(); ++i) {
        const std::string& text = m_items[i].text;
        // The cheap substring test first: most items of a section do not hold the key at all.
        if (text.find(pattern) == std::string::npos)
            continue;
        if (SkipLeadingSpace(text).starts_with(pattern))
            return static_cast<int>(i);
    }
    return -1;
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
    const int32_t count = static_cast<int32_t>(uint32_t{countBytes[0]} | uint32_t{countBytes[1]} << 8 |
                                               uint32_t{countBytes[2]} << 16 | uint32_t{countBytes[3]} << 24);
    std::string line;
    for (int32_t i = 0; i < count; ++i) {
        if (!std::getline(in, line))
            break;
        const bool endedAtLineFeed = !in.eof();
        if (endedAtLineFeed && !line.empty() && line.back() == '\r')
            line.pop_back();
        Add(line);
    }
}
