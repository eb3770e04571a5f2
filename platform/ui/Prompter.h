#pragma once
// How code below the user interface asks the user something or tells them something.
// Workers, the engine and the common services never open windows: they hand a Prompt to the
// current Prompter. The shell installs one that shows a dialog on the UI thread; tests and
// unattended runs install one that answers at once and never blocks.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ui/Questions.h"

namespace platform::ui {

enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
enum class Answer { Ok, Cancel, Yes, No, Retry, Abort, Ignore };
enum class Icon { None, Information, Warning, Error, Question };

struct Prompt {
    std::string text;
    std::string caption;
    Buttons buttons = Buttons::Ok;
    Icon icon = Icon::None;
    // The answer an unattended run gives, and the button that has the focus.
    Answer defaultAnswer = Answer::Ok;
};

// True when the answer is one of the buttons the prompt offers.
bool IsOffered(Buttons buttons, Answer answer);

class Prompter {
public:
    virtual ~Prompter() = default;
    // Shows the prompt and returns the user's answer. May be called from any thread.
    virtual Answer Ask(const Prompt& prompt) = 0;

    // The questions of Questions.h. The defaults are what nobody at the computer answers: no
    // password (Cancel), the folders and ticks as offered (true, unchanged), overwrite (Yes, to
    // all), the offer not taken (false), no file (empty).
    virtual PasswordReply AskPassword(const PasswordQuestion& question);
    virtual bool AskFolders(const std::string& caption, std::vector<FolderRow>& rows);
    virtual bool AskTicks(const std::string& caption, std::vector<TickRow>& rows);
    virtual OverwriteReply AskOverwrite(const OverwriteQuestion& question);
    virtual bool AskOffer(const OfferQuestion& question);
    virtual std::string AskOpenFile(const OpenFileQuestion& question);
};

// Answers every prompt with its default answer at once, keeping a record of what was asked.
// With scripted answers it gives those first, in order (for tests).
class UnattendedPrompter : public Prompter {
public:
    UnattendedPrompter() = default;
    explicit UnattendedPrompter(std::vector<Answer> scripted) : m_scripted(std::move(scripted)) {}

    Answer Ask(const Prompt& prompt) override;

    // The prompts asked so far (the most recent 256).
    std::vector<Prompt> Asked() const;
    void AddScripted(Answer answer);

private:
    mutable std::mutex m_mutex;
    std::vector<Answer> m_scripted;
    size_t m_next = 0;
    std::vector<Prompt> m_asked;
};

// The program-wide prompter. Until one is installed, an UnattendedPrompter answers.
std::shared_ptr<Prompter> CurrentPrompter();
// Installs a prompter and returns the one it replaces.
std::shared_ptr<Prompter> InstallPrompter(std::shared_ptr<Prompter> prompter);

// Asks the current prompter.
Answer Ask(const Prompt& prompt);
// The questions of Questions.h, asked of the current prompter.
PasswordReply AskPassword(const PasswordQuestion& question);
bool AskFolders(const std::string& caption, std::vector<FolderRow>& rows);
bool AskTicks(const std::string& caption, std::vector<TickRow>& rows);
OverwriteReply AskOverwrite(const OverwriteQuestion& question);
std::string AskOpenFile(const OpenFileQuestion& question);
// A message with an OK button.
void ShowMessage(const std::string& text, const std::string& caption = {}, Icon icon = Icon::Information);

}  // namespace platform::ui
