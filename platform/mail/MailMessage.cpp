#include "platform/mail/MailMessage.h"

#include <cstdio>
#include <cstdlib>

namespace platform::mail {

namespace {

constexpr size_t kMaxLineLength = 76;  // of encoded lines, leaving room for CR LF within 78
// "=?UTF-8?B?" + base64 + "?=" may take 75 characters: 63 base64 characters, 45 bytes of text.
constexpr size_t kWordBytes = 45;

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

bool IsPrintableAscii(std::string_view text) {
    for (unsigned char c : text) {
        if (c < 0x20 || c >= 0x7f)
            return false;
    }
    return true;
}

std::string Base64(std::string_view bytes) {
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
        out += kDigits[v >> 18];
        out += kDigits[(v >> 12) & 63];
        out += kDigits[(v >> 6) & 63];
        out += kDigits[v & 63];
    }
    if (i < bytes.size()) {
        uint32_t v = uint8_t(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            v |= uint8_t(bytes[i + 1]) << 8;
        out += kDigits[v >> 18];
        out += kDigits[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? kDigits[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// The length of the longest prefix of at most `limit` bytes that ends on a UTF-8 character
// boundary (bytes that are not valid UTF-8 count as characters of their own).
size_t CharacterBoundary(std::string_view text, size_t limit) {
    if (text.size() <= limit)
        return text.size();
    size_t cut = limit;
    while (cut > 0 && (uint8_t(text[cut]) & 0xC0) == 0x80 && limit - cut < 3)
        --cut;
    return cut > 0 ? cut : limit;
}

// Encoded words of the text, joined by folding white space. The first word shares its line with
// `used` characters already there (the header's name).
std::string EncodedWords(std::string_view text, size_t used) {
    std::string out;
    // The overhead of "=?UTF-8?B?" and "?=", and 4 base64 characters for every 3 bytes.
    const size_t firstRoom = used + 12 + 4 < kMaxLineLength ? (kMaxLineLength - used - 12) / 4 * 3 : 3;
    size_t room = firstRoom < kWordBytes ? firstRoom : kWordBytes;
    while (!text.empty()) {
        const size_t take = CharacterBoundary(text, room);
        if (!out.empty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + Base64(text.substr(0, take)) + "?=";
        text.remove_prefix(take);
        room = kWordBytes;
    }
    return out;
}

size_t LastLineLength(const std::string& text) {
    const size_t newline = text.rfind('\n');
    return newline == std::string::npos ? text.size() : text.size() - newline - 1;
}

}  // namespace

std::string CleanHeaderValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (unsigned char c : value) {
        if (c == '\t')
            out += ' ';
        else if (!IsControl(c))
            out += static_cast<char>(c);
    }
    return out;
}

std::string EncodeUnstructured(std::string_view value, size_t headerNameLength) {
    // "=?" in a plain value would be read back as the start of an encoded word.
    if (IsPrintableAscii(value) && headerNameLength + value.size() <= kMaxLineLength &&
        value.find("=?") == std::string_view::npos)
        return std::string(value);
    return EncodedWords(value, headerNameLength);
}

std::string FormatMailbox(std::string_view name, std::string_view address, size_t headerNameLength) {
    // GCC 12 false positive: -Wrestrict inside std::string's insert, inlined at -O2.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
    const std::string angle = "<" + std::string(address) + ">";
#pragma GCC diagnostic pop
    if (name.empty())
        return angle;
    std::string phrase;
    if (IsPrintableAscii(name) && name.find("=?") == std::string_view::npos) {
        phrase = "\"";
        for (char c : name) {
            if (c == '"' || c == '\\')
                phrase += '\\';
            phrase += c;
        }
        phrase += '"';
    } else {
        phrase = EncodedWords(name, headerNameLength);
    }
    const size_t lineSoFar = LastLineLength(phrase) + (phrase.find('\n') == std::string::npos ? headerNameLength : 0);
    return phrase + (lineSoFar + 1 + angle.size() > kMaxLineLength ? "\r\n " : " ") + angle;
}

std::string QuotedPrintableLine(std::string_view line) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    size_t column = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        const bool last = i + 1 == line.size();
        // Blanks at the end of a line would be lost in transport; a leading dot is left to SMTP.
        const bool literal = (c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !last);
        std::string piece;
        if (literal) {
            piece = static_cast<char>(c);
        } else {
            piece = {'=', kHex[c >> 4], kHex[c & 15]};
        }
        // Keep room for the soft break "=" unless this piece ends the line.
        const size_t room = last ? kMaxLineLength : kMaxLineLength - 1;
        if (column + piece.size() > room) {
            out += "=\r\n";
            column = 0;
        }
        out += piece;
        column += piece.size();
    }
    return out;
}

std::string FormatMailDate(std::time_t when) {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm local{};
    localtime_r(&when, &local);
    const long offsetMinutes = local.tm_gmtoff / 60;
    const long absolute = std::labs(offsetMinutes);
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld", kDays[local.tm_wday % 7],
                  local.tm_mday, kMonths[local.tm_mon % 12], local.tm_year + 1900, local.tm_hour, local.tm_min,
                  local.tm_sec, offsetMinutes < 0 ? '-' : '+', absolute / 60, absolute % 60);
    return text;
}

bool IsPlainAddress(std::string_view address) {
    const size_t at = address.rfind('@');
    if (at == std::string_view::npos || at == 0 || at + 1 == address.size())
        return false;
    for (unsigned char c : address) {
        if (IsControl(c) || c == ' ' || c == '<' || c == '>' || c == ',' || c == ';' || c == '"' || c == '\\')
            return false;
    }
    return address.find('@') == at;
}

}  // namespace platform::mail
