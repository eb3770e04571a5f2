#pragma once
// A message box of a backup run, with its two log lines: "Message Box - " + text before it opens and
// "User Answer - <answer> [" + text + "]" after it closes, where the answer is the button the user
// pressed ("OK", "Cancel", "Yes", "No", "Retry", "Abort", "Ignore"), never a fixed word. Line breaks
// of the text are written as blanks, so each entry stays one log line. The question goes through
// the program's prompter (or the one the run names), from the run's own thread.

#include <functional>
#include <string>

#include "platform/ui/Prompter.h"

namespace engine {

// The log's word for an answer.
const char* AnswerWord(platform::ui::Answer answer);

// Writes one line of the run's log at a level (the run's Log).
using RunLogLine = std::function<void(int level, const std::string& text)>;

// Logs the box at `boxLevel`, asks, and logs the answer given: at `cancelLevel` for Cancel and
// Abort, at `answerLevel` for the others. The prompter asked is `prompter`, or the program's when
// none is given.
platform::ui::Answer AskAndLog(const platform::ui::Prompt& prompt, const RunLogLine& log, int boxLevel,
                               int answerLevel, int cancelLevel, platform::ui::Prompter* prompter = nullptr);

}  // namespace engine
