/*
 * Splits paths, trims text, hashes it and checks UTF-8, working on the bytes alone without
 * touching the disk. The UTF-8 check walks the text one sequence at a time, and a length of 0
 * stops it as malformed.
 */
#include "platform/core/TextParts.h"

#include <filesystem>

namespace platform {

std::string FolderOf(std::string_view path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return {};
    // The root keeps its slash: "/etc" gives "/", while "/a/b" gives "/a".
    return std::string(slash == 0 ? path.substr(0, 1) : path.substr(0, slash));
}

std::string LastPart(std::string_view path) {
    const size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string NormalPath(const std::string& path) {
    // Purely lexical: "/a/../b" becomes "/b" even where "/a" is a link leading elsewhere.
    return std::filesystem::path(path).lexically_normal().string();
}

namespace {

// " \t\n\v\f\r", tested without a search of that set for every character: a catalogue load trims
// every number of a million lines.
bool IsTrimmedSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

std::string_view TrimSpace(std::string_view text, TrimEnds ends) {
    if (ends != TrimEnds::Back) {
        while (!text.empty() && IsTrimmedSpace(text.front()))
            text.remove_prefix(1);
    }
    if (ends != TrimEnds::Front) {
        while (!text.empty() && IsTrimmedSpace(text.back()))
            text.remove_suffix(1);
    }
    return text;
}

uint64_t TextHash(std::string_view text) {
    uint64_t hash = 1469598103934665603ull;
    // Unsigned, so bytes from 0x80 up hash alike whether or not char is signed.
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

// `at` must be less than text.size(), as the lead byte is read unchecked.
size_t Utf8SequenceLength(std::string_view text, size_t at) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[at + k]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    // The lead byte gives the length and the range the second byte must lie in.
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    // 0xC0 and 0xC1 could only begin overlong forms, so they fall through to 0.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;   // overlong
        high = lead == 0xED ? 0x9F : 0xBF;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;   // overlong
        high = lead == 0xF4 ? 0x8F : 0xBF;  // above U+10FFFF
    } else {
        return 0;
    }
    // The length test comes first so that byte(1) is never read past the end. ED A0 80 fails here:
    // A0 is above the limit 9F.
    if (text.size() - at < length || byte(1) < low || byte(1) > high)
        return 0;
    for (size_t k = 2; k < length; ++k) {
        if (byte(k) < 0x80 || byte(k) > 0xBF)
            return 0;
    }
    return length;
}

bool IsValidUtf8(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        const size_t length = Utf8SequenceLength(text, at);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

}  // namespace platform
