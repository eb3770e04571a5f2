/*
 * Routes questions to the user through one process-wide Prompter that can be swapped. The free
 * functions fetch the current prompter and forward to it; until another is installed, that is an
 * UnattendedPrompter, which answers from a script or with the prompt's default. The Prompter
 * methods defined here are fallback answers that need no user interface.
 */
#include "platform/ui/Prompter.h"

#include "platform/core/InstalledService.h"

namespace platform::ui {

bool IsOffered(Buttons buttons, Answer answer) {
    switch (buttons) {
    case Buttons::Ok: return answer == Answer::Ok;
    case Buttons::OkCancel: return answer == Answer::Ok || answer == Answer::Cancel;
    case Buttons::YesNo: return answer == Answer::Yes || answer == Answer::No;
    case Buttons::YesNoCancel: return answer == Answer::Yes || answer == Answer::No || answer == Answer::Cancel;
    case Buttons::RetryCancel: return answer == Answer::Retry || answer == Answer::Cancel;
    case Buttons::AbortRetryIgnore: return answer == Answer::Abort || answer == Answer::Retry || answer == Answer::Ignore;
    }
    return false;
}

PasswordReply Prompter::AskPassword(const PasswordQuestion&) { return {}; }

// Accepts the rows just as the caller filled them in.
bool Prompter::AskFolders(const std::string&, std::vector<FolderRow>&) { return true; }

bool Prompter::AskTicks(const std::string&, std::vector<TickRow>&) { return true; }

OverwriteReply Prompter::AskOverwrite(const OverwriteQuestion&) { return {OverwriteChoice::Yes, true}; }

bool Prompter::AskOffer(const OfferQuestion&) { return false; }

std::string Prompter::AskOpenFile(const OpenFileQuestion&) { return {}; }

Answer UnattendedPrompter::Ask(const Prompt& prompt) {
    std::lock_guard lock(m_mutex);
    // Unattended runs may go on for months: keep only the most recent prompts.
    constexpr size_t kKept = 256;
    // The 257th prompt pushes out the oldest. Scripted answers are tracked separately by m_next,
    // so trimming the record does not shift them.
    if (m_asked.size() == kKept)
        m_asked.erase(m_asked.begin());
    m_asked.push_back(prompt);
    // With Yes and No scripted, the first two prompts get those in that order and the third gets
    // its own default. Used answers stay in the list; only the index moves on.
    if (m_next < m_scripted.size())
        return m_scripted[m_next++];
    return prompt.defaultAnswer;
}

// Returns a copy made under the lock, so the caller can walk through it while other threads go on
// asking.
std::vector<Prompt> UnattendedPrompter::Asked() const {
    std::lock_guard lock(m_mutex);
    return m_asked;
}

void UnattendedPrompter::AddScripted(Answer answer) {
    std::lock_guard lock(m_mutex);
    m_scripted.push_back(answer);
}

namespace {
InstalledService<Prompter> g_prompter([] { return std::shared_ptr<Prompter>(std::make_shared<UnattendedPrompter>()); });
}  // namespace

std::shared_ptr<Prompter> CurrentPrompter() { return g_prompter.Current(); }

std::shared_ptr<Prompter> InstallPrompter(std::shared_ptr<Prompter> prompter) {
    // The one replaced is never null: the default answers until something else is installed.
    g_prompter.Current();
    return g_prompter.Install(std::move(prompter));
}

// The temporary shared_ptr lives until the call returns, so this prompter survives even if another
// is installed while it waits for an answer. The forwarding functions below rely on the same
// thing.
Answer Ask(const Prompt& prompt) { return CurrentPrompter()->Ask(prompt); }

PasswordReply AskPassword(const PasswordQuestion& question) { return CurrentPrompter()->AskPassword(question); }

bool AskFolders(const std::string& caption, std::vector<FolderRow>& rows) {
    return CurrentPrompter()->AskFolders(caption, rows);
}

bool AskTicks(const std::string& caption, std::vector<TickRow>& rows) {
    return CurrentPrompter()->AskTicks(caption, rows);
}

OverwriteReply AskOverwrite(const OverwriteQuestion& question) { return CurrentPrompter()->AskOverwrite(question); }

std::string AskOpenFile(const OpenFileQuestion& question) { return CurrentPrompter()->AskOpenFile(question); }

// The answer is dropped, and the buttons and default answer stay as Prompt initialises them.
void ShowMessage(const std::string& text, const std::string& caption, Icon icon) {
    Prompt prompt;
    prompt.text = text;
    prompt.caption = caption;
    prompt.icon = icon;
    Ask(prompt);
}

}  // namespace platform::ui
