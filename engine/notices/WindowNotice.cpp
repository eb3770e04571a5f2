#include "engine/notices/WindowNotice.h"

#include "common/CLogFile.h"
#include "common/ProgramTextTable.h"
#include "common/SizeDateText.h"
#include "engine/notices/LineBreaks.h"
#include "engine/notices/ResultMessageSink.h"

namespace engine {

namespace {

constexpr int kWindowLineWidth = 80;

// The files of one kind under their heading, each a paragraph of its own broken at words, and how
// many more the log names; nothing when the run named none. Each text reads as its log line does: a
// line break or a tab in a file's name makes no line or table row of the window.
std::string NamedFilesText(const char* heading, const NamedFiles& files) {
    if (files.Empty())
        return {};
    std::string text = std::string("\r\n\r\n") + heading;
    for (const std::string& named : files.Texts())
        text += "\r\n\r\n" + BreakAtWords(common::EscapeLogText(named), kWindowLineWidth, "\r\n");
    if (files.More() > 0)
        text += "\r\n\r\ny " + std::to_string(files.More()) + " más: véase el Backup Log.";
    return text;
}

}  // namespace

std::unique_ptr<CBkResultMsgItem> BuildWindowNotice(const RunOutcome& outcome, const NoticeFlags& flags,
                                                    const NoticeContext& context) {
    const int textNumber = ChooseNoticeTemplate(flags, outcome.errorCount, outcome.warningCount);
    if (textNumber == 0)
        return nullptr;
    std::string text = common::GetProgramText(textNumber);
    FillMailTemplate(text, kWindowLineWidth, outcome, context);
    auto item = std::make_unique<CBkResultMsgItem>();
    item->title = TemplatePart(text, "<SUBJECT>", "</SUBJECT>");
    item->text = common::UnescapeControlChars(TemplatePart(text, "<MSG>", "</MSG>")) +
                 NamedFilesText("Archivos que no se guardaron:", outcome.leftOut) +
                 NamedFilesText("Archivos guardados con una nota:", outcome.storedWithNote);
    item->time = outcome.namingTime;
    return item;
}

void SendWindowNotice(const RunOutcome& outcome, const NoticeFlags& flags, const NoticeContext& context,
                      ResultMessageSink* sink) {
    std::unique_ptr<CBkResultMsgItem> item = BuildWindowNotice(outcome, flags, context);
    if (!item)
        return;
    std::shared_ptr<ResultMessageSink> installed;
    if (!sink) {
        installed = CurrentResultMessageSink();
        sink = installed.get();
    }
    if (sink)
        sink->PostResultMessage(std::move(item));
}

}  // namespace engine
