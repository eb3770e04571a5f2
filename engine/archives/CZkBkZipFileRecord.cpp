/*
 * Cuts the texts of a list row out of one stored entry name, and formats its count, attributes and
 * type. The name functions return views into the text they were given, so a view lasts only while
 * that text is unchanged.
 */
#include "engine/archives/CZkBkZipFileRecord.h"

#include "projects/filetypes/CBkFileTypeList.h"

void CZkBkZipFileRecord::SetName(std::string whole) {
    // name and nameStart must change together, or Path() and FileName() cut in the wrong place.
    name = std::move(whole);
    const size_t slash = name.find_last_of('/');
    // "docs/a.txt" gives 5; for "docs/" it is the full length, which leaves FileName() empty.
    nameStart = slash == std::string::npos ? 0 : static_cast<uint32_t>(slash + 1);
}

std::string_view CZkBkZipFileRecord::ShownName() const {
    if (!IsFolder()) return FileName();
    // IsFolder() has ruled out an empty name, so size() - 1 cannot wrap.
    const std::string_view folder = std::string_view(name).substr(0, name.size() - 1);
    const size_t slash = folder.find_last_of('/');
    return slash == std::string_view::npos ? folder : folder.substr(slash + 1);
}

std::string_view CZkBkZipFileRecord::ShownPath() const {
    if (!IsFolder()) return Path();
    // For "a/b/" this keeps 4 - 1 - 1 = 2 characters, "a/".
    return std::string_view(name).substr(0, name.size() - 1 - ShownName().size());
}

namespace engine {

std::string GroupedCount(uint64_t value) {
    const std::string digits = std::to_string(value);
    std::string text;
    text.reserve(digits.size() + digits.size() / 3);
    for (size_t i = 0; i < digits.size(); ++i) {
        // A blank goes in where a multiple of three digits remains: "1234567" gets one before the
        // 2 and the 5.
        if (i > 0 && (digits.size() - i) % 3 == 0) text += ' ';
        text += digits[i];
    }
    return text;
}

std::string AttributeLetters(uint32_t attributes) {
    std::string text;
    if (attributes & 0x1) text += 'r';
    if (attributes & 0x20) text += 'a';
    if (attributes & 0x2) text += 'h';
    if (attributes & 0x4) text += 's';
    return text;
}

std::string_view FileExtension(std::string_view fileName) {
    // The last dot decides: "a.tar.gz" gives ".gz".
    const size_t dot = fileName.find_last_of('.');
    return dot == std::string_view::npos ? std::string_view() : fileName.substr(dot);
}

std::string_view FileStem(std::string_view fileName) {
    const size_t dot = fileName.find_last_of('.');
    return dot == std::string_view::npos ? fileName : fileName.substr(0, dot);
}

std::string TypeText(std::string_view fileName, const CBkFileTypeList* types) {
    const std::string_view extension = FileExtension(fileName);
    if (extension.empty()) return {};
    if (types) {
        std::string mask = "*";  // appended, not "*" + string: GCC 12 flags that with -Wrestrict
        mask += extension;
        const int found = types->Find(mask);
        // A type listed with an empty description falls through to the generic text.
        if (found >= 0 && !types->GetAt(found).description.empty()) return types->GetAt(found).description;
    }
    return "File '" + std::string(extension.substr(1)) + "'";
}

}  // namespace engine
