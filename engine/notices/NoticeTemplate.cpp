#include "engine/notices/NoticeTemplate.h"

#include "common/CLogFile.h"
#include "common/CVersionInfo.h"
#include "common/ProgramTextTable.h"
#include "common/SizeDateText.h"
#include "common/TimeSizeSystem.h"
#include "engine/notices/LineBreaks.h"

namespace engine {

namespace {

constexpr const char* kLineBreakTokens = "<\\r><\\n>";

void ReplaceAll(std::string& text, const std::string& placeholder, const std::string& value) {
    for (size_t pos = text.find(placeholder); pos != std::string::npos; pos = text.find(placeholder, pos + value.size()))
        text.replace(pos, placeholder.size(), value);
}

// The status line of a run, with the worst message on the next line. The message reads as its log
// line does: a line break, a tab or a token of the template in a file's name it holds makes no line
// or table row of its own.
std::string StatusText(const RunOutcome& outcome, int width) {
    std::string status = common::GetProgramText(outcome.runResult == 0 ? kTextStatusOk : kTextStatusFailed);
    if (outcome.worstMessage.empty())
        return status;
    const std::string escaped = common::EscapeLogText(outcome.worstMessage);
    const std::string message = width > 0 ? BreakAtWords(escaped, static_cast<size_t>(width), kLineBreakTokens) : escaped;
    return status + kLineBreakTokens + message;
}

// A program text with one "%s", filled without printf: the value may hold anything.
std::string FillFormat(const std::string& format, const std::string& value) {
    std::string text = format;
    const size_t pos = text.find("%s");
    if (pos != std::string::npos)
        text.replace(pos, 2, value);
    return text;
}

}  // namespace

NoticeContext NoticeContext::Current() {
    NoticeContext context;
    context.now = platform::Time::Now();
    std::string name;
    if (common::GetComputerNameDyn(name))
        context.computerName = name;
    return context;
}

int ChooseNoticeTemplate(const NoticeFlags& flags, int errorCount, int warningCount) {
    if (flags.onError && errorCount > 0)
        return kTextErrors;
    if (flags.onComplete)
        return kTextCompleted;
    if (flags.onWarning && warningCount > 0)
        return kTextWarnings;
    return 0;
}

void FillMailTemplate(std::string& text, int width, const RunOutcome& outcome, const NoticeContext& context) {
    ReplaceAll(text, "<#DATE>",
               common::FormatDateLocale(context.now) + " " + common::FormatShortTimeLocale(context.now));
    ReplaceAll(text, "<#PRGVER>", common::GetProgramText(kTextVersionLabel) + common::ProgramVersionText());
    if (!context.computerName.empty()) {
        const size_t title = text.find("</TITLE>");
        if (title != std::string::npos)
            text.insert(title, FillFormat(common::GetProgramText(kTextComputerName), context.computerName));
    }
    ReplaceAll(text, "<#PRJNAME>", outcome.projectName);
    ReplaceAll(text, "<#STATUS>", StatusText(outcome, width));
    ReplaceAll(text, "<#ERRNUM>", std::to_string(outcome.errorCount));
    ReplaceAll(text, "<#WRNNUM>", std::to_string(outcome.warningCount));
}

std::string TemplatePart(const std::string& text, const char* startMark, const char* endMark) {
    std::string part;
    common::GetTextBetween(text, startMark, endMark, 0, part);
    return part;
}

}  // namespace engine
