/*
 * Decodes and builds the small pieces of ZIP headers: extra blocks, DOS times and code page 437
 * names. Finding and removing a field share one walk over the block, which reads through
 * ByteReader and stops at the first field that does not fit. The owner reader first finds its
 * field, then parses the body with a second reader. Nothing is kept between calls, and the views
 * handed out point into the caller's bytes.
 */
#include "platform/zip/ZipFormat.h"

namespace platform::zip {

std::string_view ByteReader::Bytes(size_t n) {
    // Compared with what remains rather than as m_pos + n, which could wrap for a huge n.
    if (n > Remaining()) {
        m_ok = false;
        // Moving to the end makes later reads of a byte or more fail too, so one Ok() after a
        // group still tells.
        m_pos = m_data.size();
        return {};
    }
    std::string_view s = m_data.substr(m_pos, n);
    m_pos += n;
    return s;
}

namespace {

// Calls visit(id, body) for each well-formed field of an extra block until it answers false.
template <typename Visit>
void ForEachExtraField(std::string_view extra, Visit visit) {
    ByteReader r(extra);
    // An id and a size take 4 bytes; a shorter tail is padding or damage and is ignored.
    while (r.Remaining() >= 4) {
        const uint16_t id = r.U16();
        const uint16_t size = r.U16();
        const std::string_view body = r.Bytes(size);
        if (!r.Ok() || !visit(id, body))
            return;
    }
}

}  // namespace

// The first of duplicate fields wins, and body is left untouched when none matches.
bool FindExtraField(std::string_view extra, uint16_t id, std::string_view& body) {
    bool found = false;
    ForEachExtraField(extra, [&](uint16_t fieldId, std::string_view data) {
        if (fieldId == id) {
            body = data;
            found = true;
        }
        return !found;
    });
    return found;
}

// `out` is cleared before the walk, so `extra` must not be a view of it. Whatever follows a
// malformed field is dropped.
void RemoveExtraField(std::string_view extra, uint16_t id, std::string& out) {
    out.clear();
    ForEachExtraField(extra, [&](uint16_t fieldId, std::string_view data) {
        if (fieldId != id)
            ByteWriter(out).U16(fieldId).U16(static_cast<uint16_t>(data.size())).Bytes(data);
        return true;
    });
}

void AppendUnixOwner(std::string& extra, ZipUnixOwner owner) {
    // 11 is the body's size: version 1, then twice a size byte and 4 bytes (1 + 5 + 5).
    ByteWriter(extra).U16(kExtraUnixOwner).U16(11).U8(1).U8(4).U32(owner.uid).U8(4).U32(owner.gid);
}

bool ReadUnixOwner(std::string_view extra, ZipUnixOwner& owner) {
    std::string_view body;
    if (!FindExtraField(extra, kExtraUnixOwner, body))
        return false;
    ByteReader r(body);
    if (r.U8() != 1)
        return false;
    uint32_t ids[2] = {};
    for (uint32_t& id : ids) {
        const uint8_t size = r.U8();
        // Over 8 bytes the shift below would pass the width of 64 bits. Bytes E8 03 under size 2
        // give 1000.
        if (size == 0 || size > 8)
            return false;
        uint64_t value = 0;
        for (uint8_t i = 0; i < size; ++i)
            value |= uint64_t{r.U8()} << (8 * i);
        if (value > UINT32_MAX)
            return false;
        id = static_cast<uint32_t>(value);
    }
    // A body cut short reads as zeros, which would pass for root's ids, so this comes before owner
    // is set.
    if (!r.Ok())
        return false;
    owner = {ids[0], ids[1]};
    return true;
}

void UnixToDosTime(time_t t, uint16_t& dosDate, uint16_t& dosTime) {
    struct tm local {};
    if (!localtime_r(&t, &local) || local.tm_year < 80) {
        dosDate = (1 << 5) | 1;  // 1980-01-01, the earliest the format can hold
        dosTime = 0;
        return;
    }
    // tm_year counts from 1900, and the 7-bit year from 1980 ends at 127.
    if (local.tm_year > 207) {  // 2107 is the last year the format can hold
        dosDate = static_cast<uint16_t>((127 << 9) | (12 << 5) | 31);
        dosTime = static_cast<uint16_t>((23 << 11) | (59 << 5) | 29);
        return;
    }
    // 2024-03-15 gives 44, 3 and 15, packed as 0x586F.
    dosDate = static_cast<uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    // An odd second is rounded down: 13:45:31 is stored as 13:45:30.
    dosTime = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
}

time_t DosToUnixTime(uint16_t dosDate, uint16_t dosTime) {
    struct tm local {};
    local.tm_year = (dosDate >> 9) + 80;
    // A zero month or day is not refused: mktime normalizes it, so an all-zero date becomes 30
    // November 1979.
    local.tm_mon = ((dosDate >> 5) & 0x0F) - 1;
    local.tm_mday = dosDate & 0x1F;
    local.tm_hour = dosTime >> 11;
    local.tm_min = (dosTime >> 5) & 0x3F;
    local.tm_sec = (dosTime & 0x1F) * 2;
    // Lets mktime work out whether summer time applied on that date.
    local.tm_isdst = -1;
    return mktime(&local);
}

namespace {

// Code points of bytes 0x80..0xFF in code page 437.
constexpr char16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Three bytes are enough for a char16_t; surrogates are not paired, and the table above has none.
// 0x00E9 becomes C3 A9.
void AppendUtf8(std::string& out, char16_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

}  // namespace

std::string Cp437ToUtf8(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (char ch : raw) {
        // char may be signed, and a negative value would pass the test below and miss the table.
        const auto b = static_cast<unsigned char>(ch);
        AppendUtf8(out, b < 0x80 ? char16_t(b) : kCp437High[b - 0x80]);
    }
    return out;
}

}  // namespace platform::zip
