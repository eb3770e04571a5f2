#pragma once
// The questions the restore and the archive windows ask while a worker waits, each with its dialog:
// the password (360), the overwrite question (284), the root folders (281) and the older archives'
// copies (282). Called on the worker's thread, each shows its dialog on the window thread over
// `owner` (gui::AskWithDialog); a stop asked of the worker, or the owner's end, closes the dialog and
// answers as "Cancelar". Called on the window thread, the dialog runs modally there.

#include <string>
#include <vector>

#include "platform/ui/Questions.h"

#include <QPointer>
#include <QWidget>

namespace restore {

// The password question; "Saltar Todos" (offered in a retry with `offerSkipRest`) answers SkipRest.
platform::ui::PasswordReply AskPasswordDialog(const QPointer<QWidget>& owner, bool retry, bool offerSkipRest = false);
// "File [path] already exists. Overwrite it?" with `caption`; the path is shortened to fit.
platform::ui::OverwriteReply AskOverwriteDialog(const QPointer<QWidget>& owner, const std::string& caption, const std::string& path);
// True with the rows as the person left them after OK; false, the rows unchanged, otherwise.
bool AskRootFoldersDialog(const QPointer<QWidget>& owner, const std::string& caption, std::vector<platform::ui::FolderRow>& rows);
bool AskSelectArchivesDialog(const QPointer<QWidget>& owner, const std::string& caption, std::vector<platform::ui::TickRow>& rows);

}  // namespace restore
