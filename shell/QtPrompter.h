#pragma once
// The prompter the program installs at start-up: a question from a backup run (or any code below the
// windows) shows as a real message box on the window thread while the asking thread waits. The wait
// ends with the user's answer, or with the prompt's default answer when the asking thread is asked to
// stop or the program closes its windows (Shutdown), so no run stays held by an open question.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/ui/Prompter.h"

class QWidget;

namespace shell {

class QtPrompter : public platform::ui::Prompter, public std::enable_shared_from_this<QtPrompter> {
public:
    QtPrompter() = default;
    platform::ui::Answer Ask(const platform::ui::Prompt& prompt) override;
    // Answers every waiting question with its default and lets no new one open. Window thread.
    void Shutdown();
    // The same without closing the open boxes, for an end without a display. Any thread.
    void EndWaits();

    // The owner of the boxes: the task monitor while it is open, else none. Window thread only.
    static void SetOwnerWindow(QWidget* owner);

private:
    struct Pending;
    platform::ui::Answer AskOnWindowThread(const platform::ui::Prompt& prompt);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::shared_ptr<Pending>> m_pending;
    bool m_shutdown = false;
};

}  // namespace shell
