#include "engine/notices/WindowNotice.h"

#include "common/ProgramTextTable.h"
#include "common/SizeDateText.h"
#include "engine/notices/ResultMessageSink.h"

namespace engine {

namespace {

constexpr int kWindowLineWidth = 80;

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
    item->text = common::UnescapeControlChars(TemplatePart(text, "<MSG>", "</MSG>"));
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
