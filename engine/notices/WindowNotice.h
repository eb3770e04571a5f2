#pragma once
// The window notice of a finished backup run: chosen and filled from the notification templates
// with the project's window flags, and handed to the main window.

#include <memory>

#include "engine/notices/CBkResultMsgItem.h"
#include "engine/notices/NoticeTemplate.h"

namespace engine {

class ResultMessageSink;

// The notice, or null when the flags ask for none. The subject goes unchanged into the title; in
// the message the tokens become TAB, LF and CR. After the message come the files the run left out,
// and those it stored with a note or a warning, each with its log line's text broken at words.
std::unique_ptr<CBkResultMsgItem> BuildWindowNotice(const RunOutcome& outcome, const NoticeFlags& flags,
                                                    const NoticeContext& context);

// Builds the notice and hands it to the sink (the installed one when null). Nothing is logged; a
// notice that no window takes is dropped.
void SendWindowNotice(const RunOutcome& outcome, const NoticeFlags& flags, const NoticeContext& context,
                      ResultMessageSink* sink = nullptr);

}  // namespace engine
