#pragma once
// The English words a text holds, of those the program's lower layers word their failures with:
// a Spanish text a person reads holds none of them. Words shorter than three letters, and those
// both languages spell alike ("central", "local", "error", "bytes"), are not looked for.

#include <cctype>
#include <set>
#include <string>
#include <string_view>

namespace testsupport {

inline std::set<std::string> EnglishWordsIn(std::string_view text) {
    static const std::set<std::string> kEnglish = {
        "the", "and", "not", "for", "than", "this", "that", "with", "was", "were", "are", "has", "have", "does",
        "cannot", "could", "there", "here", "never", "while", "too", "other", "others", "another", "something",
        "else", "where", "lies", "holds", "stands", "stood", "outside", "header", "missing", "short", "early",
        "data", "damaged", "wrong", "password", "field", "record", "entry", "file", "folder", "invalid",
        "compressed", "directory", "volume", "ends", "mismatched", "aborted", "action", "disk", "drive", "room",
        "space", "free", "enough", "link", "open", "read", "reading", "writing", "changed", "user", "followed",
        "plain", "regular", "name", "library", "loaded", "larger", "belongs", "access", "mounted", "system",
        "program", "held", "exists", "own", "cut", "past", "end", "found", "failed", "unknown", "strength",
    };
    std::set<std::string> found;
    std::string word;
    const auto flush = [&] {
        if (word.size() >= 3 && kEnglish.contains(word))
            found.insert(word);
        word.clear();
    };
    for (const char c : text) {
        if (std::isalpha(static_cast<unsigned char>(c)))
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        else
            flush();
    }
    flush();
    return found;
}

}  // namespace testsupport
