/*
 * Folds UTF-8 text to lower case and tests names against wildcard masks. Text is decoded to code
 * points and each is folded; the result is then encoded again, compared, or matched against a mask
 * folded the same way. Bytes that are not valid UTF-8 pass through as code points of their own and
 * come out unchanged. Matching and the check for catch-all masks split a list with the same
 * function, so both see the same masks.
 */
#include "projects/filetypes/FileMask.h"

#include <algorithm>
#include <clocale>
#include <cwctype>
#include <locale.h>
#include <vector>

namespace projects {

namespace {

// A locale object of our own, so that lower-casing is the same under every process locale.
locale_t FoldingLocale() {
    // Made once, on first use, and kept for the life of the process; "C" stands in where "C.UTF-8"
    // cannot be had.
    static const locale_t locale = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
        return l ? l : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
    }();
    return locale;
}

// Reads one code point; a malformed byte stands for itself (as U+DC80..U+DCFF, never folded).
// Overlong forms, surrogates and values past U+10FFFF are malformed too: decoded, they would let
// one name pass for another.
char32_t NextCodePoint(std::string_view text, size_t& pos) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x80) {
        ++pos;
        return byte;
    }
    // The lead byte gives the length. Continuation bytes, 0xC0, 0xC1 and everything above 0xF4 get
    // 0 and fall through to the malformed case.
    const int length = byte >= 0xF0 && byte <= 0xF4 ? 4 : byte >= 0xE0 && byte <= 0xEF ? 3 : byte >= 0xC2 && byte <= 0xDF ? 2 : 0;
    if (length > 0 && pos + length <= text.size()) {
        // Indexed by length: the smallest code point that needs that many bytes. E0 80 AF decodes
        // to 0x2F, below 0x800, and is refused as overlong.
        static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        // Keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07 for
        // four. C3 89 gives 3, then (3 << 6) | 9 = 0xC9.
        char32_t code = byte & (0x7F >> length);
        bool valid = true;
        for (int i = 1; i < length && valid; ++i) {
            const auto next = static_cast<unsigned char>(text[pos + i]);
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        valid = valid && code >= kSmallest[length] && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
        if (valid) {
            pos += length;
            return code;
        }
    }
    // Only one byte is consumed, so decoding resumes at the very next one and a valid character
    // after a broken lead byte is not lost.
    ++pos;
    return 0xDC00 + byte;
}

char32_t Fold(char32_t code) {
    if (code < 0x80)
        return code >= 'A' && code <= 'Z' ? code + ('a' - 'A') : code;
    if (code >= 0xDC80 && code <= 0xDCFF)
        return code;
    return static_cast<char32_t>(towlower_l(static_cast<wint_t>(code), FoldingLocale()));
}

void AppendUtf8(std::string& out, char32_t code) {
    if (code >= 0xDC80 && code <= 0xDCFF) {
        // Undoes the mapping of NextCodePoint, so a malformed byte is written back as it was read.
        out += static_cast<char>(code - 0xDC00);
    } else if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

std::u32string FoldedCodePoints(std::string_view text) {
    std::u32string codes;
    // The byte count is an upper limit, since each code point takes at least one byte.
    codes.reserve(text.size());
    for (size_t pos = 0; pos < text.size();)
        codes += Fold(NextCodePoint(text, pos));
    return codes;
}

// Iterative wildcard match with one back-track point: linear in practice, never exponential.
bool MatchOne(const std::u32string& name, const std::u32string& mask) {
    size_t n = 0, m = 0;
    size_t starMask = std::u32string::npos, starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == U'?' || mask[m] == name[n])) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == U'*') {
            // The star first takes nothing. Its place is remembered so that a later mismatch can
            // come back to it; a newer star replaces an older one.
            starMask = m++;
            starName = n;
        } else if (starMask != std::u32string::npos) {
            // The last star takes one more character and the rest of the mask is tried again. With
            // "*.gz" and "a.tar.gz", the first "." matches but "t" is not "g", so the star grows
            // until it covers "a.tar".
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    // The name is used up, so only stars, which can stand for nothing, may remain in the mask.
    while (m < mask.size() && mask[m] == U'*')
        ++m;
    return m == mask.size();
}

}  // namespace

std::string LowerText(std::string_view text) {
    // Most names are plain ASCII: each byte its own code point, folded where it stands (a file
    // type test folds every name the walk meets).
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::string out(text);
        for (char& c : out)
            c = static_cast<char>(Fold(static_cast<unsigned char>(c)));
        return out;
    }
    std::string out;
    out.reserve(text.size());
    for (size_t pos = 0; pos < text.size();)
        AppendUtf8(out, Fold(NextCodePoint(text, pos)));
    return out;
}

std::string TypedMask(std::string_view typed) {
    if (typed.find_first_of("*?") == std::string_view::npos)
        return std::string(typed);
    return LowerText(typed);
}

int CompareNoCase(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        // Each text has its own position, because equal characters after folding need not take the
        // same number of bytes. The order is by code point, not by the rules of a language.
        const char32_t ca = Fold(NextCodePoint(a, i));
        const char32_t cb = Fold(NextCodePoint(b, j));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (i < a.size())
        return 1;
    return j < b.size() ? -1 : 0;
}

std::vector<std::string_view> SplitMasks(std::string_view spec) {
    std::vector<std::string_view> masks;
    size_t start = 0;
    // The views point into the text behind `spec`, which must outlive them. With "<=", a trailing
    // ";" yields one last empty piece, dropped below.
    while (start <= spec.size()) {
        size_t end = spec.find(';', start);
        if (end == std::string_view::npos)
            end = spec.size();
        std::string_view mask = spec.substr(start, end - start);
        while (!mask.empty() && mask.front() == ' ')
            mask.remove_prefix(1);
        if (!mask.empty())
            masks.push_back(mask);
        start = end + 1;
    }
    return masks;
}

bool PathMatchSpec(std::string_view name, std::string_view spec) {
    // Folded once, outside the loop, as every mask is tried against the same name.
    const std::u32string foldedName = FoldedCodePoints(name);
    for (std::string_view mask : SplitMasks(spec)) {
        // "*.*" needs its own test: MatchOne would demand a real dot and refuse "README".
        if (mask == "*.*" || MatchOne(foldedName, FoldedCodePoints(mask)))
            return true;
    }
    return false;
}

}  // namespace projects

namespace projects {

TypeMaskCheck CheckTypeMask(std::string_view mask) {
    if (mask.empty())
        return TypeMaskCheck::Empty;
    const size_t dot = mask.find('.');
    // Only the first dot is looked at: ".doc" and "doc." fail, "*.tar.gz" passes. "*.doc;*" has a
    // good first dot but fails because its second mask takes every name.
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == mask.size() || mask == "*.*" || MatchesEveryName(mask))
        return TypeMaskCheck::Malformed;
    return TypeMaskCheck::Ok;
}

bool MatchesEveryName(std::string_view maskList) {
    for (std::string_view mask : SplitMasks(maskList)) {
        const size_t stars = static_cast<size_t>(std::count(mask.begin(), mask.end(), '*'));
        const size_t marks = static_cast<size_t>(std::count(mask.begin(), mask.end(), '?'));
        if (mask == "*.*" || (stars > 0 && marks <= 1 && stars + marks == mask.size()))
            return true;
    }
    return false;
}

}  // namespace projects
