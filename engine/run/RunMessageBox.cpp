/*
 * Wraps one question to the user in two log lines. The text is flattened once for both lines,
 * while the prompter gets the prompt with its line breaks intact. Without a log function the
 * question is still asked.
 */
#include "engine/run/RunMessageBox.h"

#include <algorithm>

namespace engine {
namespace {

std::string OneLine(std::string text) {
    // Each character is replaced by itself, so "\r\n" leaves two blanks.
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\r', ' ');
    return text;
}

}  // namespace

const char* AnswerWord(platform::ui::Answer answer) {
    using platform::ui::Answer;
    switch (answer) {
    case Answer::Ok: return "OK";
    case Answer::Cancel: return "Cancel";
    case Answer::Yes: return "Yes";
    case Answer::No: return "No";
    case Answer::Retry: return "Retry";
    case Answer::Abort: return "Abort";
    case Answer::Ignore: return "Ignore";
    }
    return "OK";
}

platform::ui::Answer AskAndLog(const platform::ui::Prompt& prompt, const RunLogLine& log, int boxLevel,
                               int answerLevel, int cancelLevel, platform::ui::Prompter* prompter) {
    const std::string text = OneLine(prompt.text);
    if (log)
        log(boxLevel, "Message Box - " + text);
    const platform::ui::Answer answer = prompter ? prompter->Ask(prompt) : platform::ui::Ask(prompt);
    // No is not a cancel here: it is logged at answerLevel, like Yes or Retry.
    const bool cancelled = answer == platform::ui::Answer::Cancel || answer == platform::ui::Answer::Abort;
    if (log)
        log(cancelled ? cancelLevel : answerLevel,
            std::string("User Answer - ") + AnswerWord(answer) + " [" + text + "]");
    return answer;
}

}  // namespace engine
