#pragma once
// The restore window's answers to its worker's questions: message boxes, the password (360), the
// overwrite question (284), the root folders (281), the older archives' copies (282) and the file
// dialog for an archive, each shown over the window on its thread while the worker waits. A stop
// asked of the worker, or the window's end, closes an open question; the worker then goes on with
// "Cancelar" (gui::AskWithDialog).

#include <QPointer>
#include <QWidget>

#include "platform/ui/Prompter.h"

namespace restore {

class DiskReadPrompter : public platform::ui::Prompter {
public:
    // Made on the window thread.
    explicit DiskReadPrompter(QWidget* window) : m_window(window) {}

    platform::ui::Answer Ask(const platform::ui::Prompt& prompt) override;
    platform::ui::PasswordReply AskPassword(const platform::ui::PasswordQuestion& question) override;
    bool AskFolders(const std::string& caption, std::vector<platform::ui::FolderRow>& rows) override;
    bool AskTicks(const std::string& caption, std::vector<platform::ui::TickRow>& rows) override;
    platform::ui::OverwriteReply AskOverwrite(const platform::ui::OverwriteQuestion& question) override;
    std::string AskOpenFile(const platform::ui::OpenFileQuestion& question) override;

private:
    QPointer<QWidget> m_window;
};

}  // namespace restore
