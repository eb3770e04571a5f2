#pragma once
// The answers to a worker's questions over a window: message boxes, the password (360), the
// overwrite question (284), the root folders (281), the older archives' copies (282), an offer
// beside a message and the file dialog for an archive, each shown over the window on its thread
// while the worker waits. A stop asked of the worker, or the window's end, closes an open question;
// the worker then goes on with "Cancelar" (gui::AskWithDialog). The restore window answers its
// worker with it, the archive windows their jobs (QtZipPrompts).

#include <functional>

#include <QPointer>
#include <QWidget>

#include "platform/ui/Prompter.h"

class QMessageBox;

namespace restore {

class WindowPrompter : public platform::ui::Prompter {
public:
    // Makes the message box of a prompt, not yet shown, over `parent` (on the window thread).
    using BoxMaker = std::function<QMessageBox*(const platform::ui::Prompt& prompt, QWidget* parent)>;

    // Made on the window thread; the boxes are the program's prompt boxes (gui::MakePromptBox)
    // unless `makeBox` makes them.
    explicit WindowPrompter(QWidget* window, BoxMaker makeBox = {});

    platform::ui::Answer Ask(const platform::ui::Prompt& prompt) override;
    platform::ui::PasswordReply AskPassword(const platform::ui::PasswordQuestion& question) override;
    bool AskFolders(const std::string& caption, std::vector<platform::ui::FolderRow>& rows) override;
    bool AskTicks(const std::string& caption, std::vector<platform::ui::TickRow>& rows) override;
    platform::ui::OverwriteReply AskOverwrite(const platform::ui::OverwriteQuestion& question) override;
    bool AskOffer(const platform::ui::OfferQuestion& question) override;
    std::string AskOpenFile(const platform::ui::OpenFileQuestion& question) override;

private:
    QPointer<QWidget> m_window;
    // Copied into each question: a question's calls on the window thread may come after the
    // prompter has gone.
    BoxMaker m_makeBox;
};

}  // namespace restore
