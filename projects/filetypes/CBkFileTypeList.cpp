#include "projects/filetypes/CBkFileTypeList.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "common/CIniFile.h"
#include "common/PathText.h"
#include "common/SizeDateText.h"
#include "projects/filetypes/FileMask.h"
#include "projects/stored/NumberedItems.h"
#include "projects/stored/SettingsExchange.h"
#include "projects/stored/StoredFields.h"
#include "projects/stored/StrictFields.h"

std::string CBkFileType::ToText() const {
    return description + ";" + mask + ";" + extraText + ";" + std::to_string(flags);
}

CBkFileType CBkFileType::FromText(std::string_view text) {
    // A plain split: an empty description (text starting with ";") must stay empty, or each save
    // would fold the mask into the description.
    std::string fields[4];
    size_t start = 0;
    for (int i = 0; i < 4 && start <= text.size(); ++i) {
        const size_t end = std::min(text.find(';', start), text.size());
        fields[i] = std::string(text.substr(start, end - start));
        start = end + 1;
    }
    CBkFileType type;
    type.description = std::move(fields[0]);
    type.mask = std::move(fields[1]);
    type.extraText = std::move(fields[2]);
    type.flags = common::StrToIntDef(fields[3], 0);
    return type;
}

platform::Status CBkFileType::FromStoredText(std::string_view text, CBkFileType& type) {
    projects::StrictFields fields(text);
    fields.RequireCount(4, 4);
    type.description = fields.Text(0);
    type.mask = fields.Text(1);
    type.extraText = fields.Text(2);
    type.flags = static_cast<int32_t>(
        fields.Number(3, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    return fields.Result();
}

void CBkFileTypeList::SetSize(int size) { m_items.resize(static_cast<size_t>(size < 0 ? 0 : size)); }

int CBkFileTypeList::Add(const CBkFileType& item) {
    m_items.push_back(item);
    return GetSize() - 1;
}

namespace {

// Two masks that stand for the same files: masks with wildcards equal without regard to case; a
// file's own name equals only itself (names that differ in case are two files).
bool SameMask(std::string_view a, std::string_view b) {
    if (a.find_first_of("*?") == std::string_view::npos || b.find_first_of("*?") == std::string_view::npos)
        return a == b;
    return projects::CompareNoCase(a, b) == 0;
}

}  // namespace

void CBkFileTypeList::InsertAt(int index, const CBkFileType& item) {
    if (index < 0 || index > GetSize())
        throw std::out_of_range("CBkFileTypeList::InsertAt: bad position");
    m_items.insert(m_items.begin() + index, item);
}

void CBkFileTypeList::RemoveAt(int index) {
    if (index < 0 || index >= GetSize())
        throw std::out_of_range("CBkFileTypeList::RemoveAt: bad position");
    m_items.erase(m_items.begin() + index);
}

void CBkFileTypeList::SetAt(int index, const CBkFileType& item) { ElementAt(index) = item; }

int CBkFileTypeList::InsertSorted(const CBkFileType& item) {
    for (int i = 0; i < GetSize(); ++i) {
        if (projects::CompareNoCase(m_items[i].mask, item.mask) > 0) {
            if (i > 0 && SameMask(m_items[i - 1].mask, item.mask)) {
                m_items[i - 1] = item;
                return i - 1;
            }
            InsertAt(i, item);
            return i;
        }
    }
    return Add(item);
}

int CBkFileTypeList::ReplaceSorted(int index, const CBkFileType& item) {
    if (SameMask(GetAt(index).mask, item.mask)) {
        m_items[index] = item;
        return index;
    }
    RemoveAt(index);
    return InsertBeforeFirstGreater(item);
}

int CBkFileTypeList::InsertBeforeFirstGreater(const CBkFileType& item) {
    for (int i = 0; i < GetSize(); ++i) {
        if (projects::CompareNoCase(m_items[i].mask, item.mask) > 0) {
            InsertAt(i, item);
            return i;
        }
    }
    return Add(item);
}

int CBkFileTypeList::Find(std::string_view mask) const {
    for (int i = 0; i < GetSize(); ++i) {
        if (SameMask(m_items[i].mask, mask))
            return i;
    }
    return -1;
}

int CBkFileTypeList::Match(std::string_view fileName, bool firstMatch) const {
    const std::string name = projects::LowerText(fileName);
    int best = -1;
    size_t bestCount = 0;
    for (int i = 0; i < GetSize(); ++i) {
        const std::string& mask = m_items[i].mask;
        // A file's own name: that name alone, with its case (two names that differ in case are two
        // files here).
        if (mask.find_first_of("*?") == std::string::npos || (m_items[i].flags & CBkFileType::kExactName)) {
            if (mask == fileName)
                return i;
            continue;
        }
        if (!projects::PathMatchSpec(name, mask))
            continue;
        if (firstMatch)
            return i;
        size_t count = 0;
        for (char c : mask)  // characters, not bytes: continuation bytes of UTF-8 do not count
            count += c != '*' && c != '?' && (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        if (best == -1 || count > bestCount) {
            best = i;
            bestCount = count;
        }
    }
    return best;
}

int CBkFileTypeList::FindByExtension(const std::string& fileName, std::string& description) const {
    const std::string ext = common::GetFileExt(fileName);
    if (ext.empty()) {
        description.clear();
        return -1;
    }
    const std::string mask = "*" + ext;
    const int index = Find(mask);
    description = index >= 0 ? m_items[index].description : std::string();
    if (description.empty())
        description = "File '" + mask.substr(2) + "'";
    return index;
}

bool CBkFileTypeList::Read(const CIniFile& ini, std::string_view section, std::string_view sizeKey,
                           std::string_view itemPrefix, platform::Error* damage) {
    // Every item stands on a line of its own, numbered from 0. In a project's list (with `damage`) a
    // count beyond them or short of them comes from a damaged file, and only the items that are there
    // are read; a template's count is bounded by its section's lines, and a missing item is empty.
    platform::Error problem;
    SetSize(damage ? projects::ReadNumberedCount(ini, section, sizeKey, itemPrefix, projects::NumberedAs::Keys, &problem)
                   : projects::StoredLineCount(ini, section, sizeKey, &problem));
    for (int i = 0; i < GetSize(); ++i) {
        const std::string key = std::string(itemPrefix) + std::to_string(i);
        const std::string text = ini.GetString(section, key, "");
        if (!damage) {
            m_items[i] = CBkFileType::FromText(text);
        } else if (const platform::Status read = CBkFileType::FromStoredText(text, m_items[i]);
                   !read && !problem.IsSet()) {
            problem = platform::Error("", ini.GetPath(), projects::DamagedKeyText(section, key, read.GetError().Reason()));
        }
    }
    if (!problem.IsSet())
        return true;
    if (damage)
        *damage = problem;
    return false;
}

void CBkFileTypeList::Write(CIniFile& ini, std::string_view section, std::string_view sizeKey,
                            std::string_view itemPrefix) const {
    ini.SetInt(section, sizeKey, GetSize());
    for (int i = 0; i < GetSize(); ++i)
        ini.SetString(section, std::string(itemPrefix) + std::to_string(i), m_items[i].ToText());
}

platform::Status CBkFileTypeList::CheckStoredTexts() const {
    for (const CBkFileType& item : m_items) {
        for (const std::string* text : {&item.description, &item.mask, &item.extraText})
            if (platform::Status checked = projects::CheckLineText(*text, "El texto del tipo de archivo \"" + item.mask + "\"");
                !checked)
                return checked;
    }
    return {};
}
