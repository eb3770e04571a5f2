#pragma once
// The notice a backup run hands to the main window at its end: the subject, the message (with real
// line breaks) and the time the run named its archive. The run builds it; once handed over it
// belongs to the window side, which shows it in the result-message window.

#include <string>

#include "platform/core/Time.h"

struct CBkResultMsgItem {
    std::string title;
    std::string text;
    // Time::Empty() for a run that ended before it named its archive: the window shows no time.
    platform::Time time = platform::Time::Empty();
};
