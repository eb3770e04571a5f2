// Reading a log line back into its time, type, source and text.
//
// A line is "%d/%m/%Y %H:%M:%S", two blanks and the text; a typed text is "#<letter>#<message>" and
// a project's "#<letter>#PRJ#<project>#<message>". The fields are read from these fixed places rather
// than by splitting the whole line at '#': a message, and an old project name, may hold '#' of its
// own. Nothing but the line is looked at: the projects of the day may not be those of the line.

#include <algorithm>

#include "common/CLogFile.h"
#include "common/SizeDateText.h"
#include "shell/logview/CZkLogViewThread.h"

namespace {

constexpr size_t kStampLength = 19;
constexpr size_t kTextStart = kStampLength + 2;  // after the two blanks
constexpr std::string_view kProjectMark = "PRJ";

// A piece of an old project name between two '#': a word such as the "2" of "Fotos#2". A message
// starts with words and blanks ("Copied #3 of 10") or a path; neither is a piece of a name.
bool IsNamePiece(std::string_view piece) {
    return !piece.empty() && piece.find_first_of(" /\\") == std::string_view::npos;
}

// A project line's name and message, from the line alone. Names may no longer hold '#', but older
// ones did ("Fotos#2"): the name runs on over each '#' that is followed by a piece of a name and then
// another '#'. Without any '#' the whole text is the name.
std::pair<std::string_view, std::string_view> SplitProject(std::string_view text) {
    size_t nameLength = text.find('#');
    if (nameLength == std::string_view::npos)
        return {text, std::string_view()};
    while (true) {
        const size_t next = text.find('#', nameLength + 1);
        if (next == std::string_view::npos || !IsNamePiece(text.substr(nameLength + 1, next - nameLength - 1)))
            break;
        nameLength = next;
    }
    return {text.substr(0, nameLength), text.substr(nameLength + 1)};
}

}  // namespace

bool CZkLogViewThread::InTimeRange(const CZkLogFilter& filter, platform::Time time) {
    switch (filter.m_nMode) {
    case LogTimeMode::All: return true;
    case LogTimeMode::Between: return time >= filter.m_timeFrom && time <= filter.m_timeTo;
    case LogTimeMode::LastMonths:
    case LogTimeMode::LastDays: return time >= filter.m_timeFrom;
    }
    return true;
}

int CZkLogViewThread::ParseLine(const std::string& line, const CZkLogFilter& filter, CZkLogMsg& out) {
    out = CZkLogMsg();
    const std::string_view stamp = std::string_view(line).substr(0, kStampLength);
    out.m_time = common::ParseDateTime(stamp);
    if (stamp.size() < kStampLength || !out.m_time.IsValid() || out.m_time.ToStoredText() != stamp) {
        out.m_time = platform::Time();
        out.m_strText = line;
        out.m_bDamaged = true;
        return -1;
    }
    if (!InTimeRange(filter, out.m_time))
        return 0;

    const std::string_view text = line.size() > kTextStart ? std::string_view(line).substr(kTextStart) : std::string_view();
    // "#<letter>#": the writer's typed form. Anything else (headers, separators) is a general line.
    const bool typed = text.size() >= 3 && text[0] == '#' && text[2] == '#';
    if (!typed) {
        out.m_strSource = "General";
        out.m_strText = common::UnescapeLogText(text);
        return filter.m_bGeneral ? 1 : 0;
    }
    bool selected = filter.m_bGeneral;
    if (text[1] == 'E') {
        out.m_nType = LogMsgType::Error;
        selected = filter.m_bError;
    } else if (text[1] == 'W') {
        out.m_nType = LogMsgType::Warning;
        selected = filter.m_bWarning;
    }
    if (!selected)
        return 0;

    const std::string_view rest = text.substr(3);
    const bool project = rest == kProjectMark || (rest.starts_with(kProjectMark) && rest[kProjectMark.size()] == '#');
    if (project) {
        const auto [name, message] = SplitProject(rest.substr(std::min(rest.size(), kProjectMark.size() + 1)));
        const std::string shownName = common::UnescapeLogText(name);
        if (!filter.m_strProject.empty() && filter.m_strProject != shownName)
            return 0;
        out.m_strSource = "PRJ '" + shownName + "'";
        out.m_strText = common::UnescapeLogText(message);
    } else {
        out.m_strSource = "General";
        out.m_strText = common::UnescapeLogText(rest);
    }
    return 1;
}
