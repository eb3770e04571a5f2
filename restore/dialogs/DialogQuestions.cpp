/*
 * Puts a question to the person through a dialog and turns its end into a plain reply. Each
 * function hands gui::AskWithDialog the reply that stands for no answer, a maker that builds the
 * dialog over its parent, and a reader that translates the result code and takes what was entered
 * from the dialog. The makers capture their arguments by value, so they hold no reference to the
 * caller's data.
 */
#include "restore/dialogs/DialogQuestions.h"

#include <optional>

#include "common/FormatText.h"
#include "gui/widgets/ShellWrappers.h"
#include "gui/widgets/WindowThreadQuestion.h"
#include "restore/dialogs/CZkBkPasswordDlg.h"
#include "restore/dialogs/CZkBkQuestionDlg.h"
#include "restore/dialogs/CZkBkRootFoldersDlg.h"
#include "restore/dialogs/CZkBkSelectArchivesDlg.h"

namespace restore {

using platform::ui::OverwriteChoice;
using platform::ui::OverwriteReply;
using platform::ui::PasswordChoice;
using platform::ui::PasswordReply;

PasswordReply AskPasswordDialog(const QPointer<QWidget>& owner, bool retry, bool offerSkipRest) {
    return gui::AskWithDialog(
        owner, PasswordReply{},
        [retry, offerSkipRest](QWidget* parent) { return new CZkBkPasswordDlg(retry, parent, offerSkipRest); },
        [](QDialog& dialog, int result) {
            PasswordReply reply;
            // A code that is none of these three is taken as Cancel.
            reply.choice = result == CZkBkPasswordDlg::Ok         ? PasswordChoice::Ok
                           : result == CZkBkPasswordDlg::Skip     ? PasswordChoice::Skip
                           : result == CZkBkPasswordDlg::SkipRest ? PasswordChoice::SkipRest
                                                                  : PasswordChoice::Cancel;
            // The password is read after Ok alone; with another choice the reply keeps its default
            // one.
            if (reply.choice == PasswordChoice::Ok)
                reply.password = static_cast<CZkBkPasswordDlg&>(dialog).Password().toStdString();
            return reply;
        });
}

OverwriteReply AskOverwriteDialog(const QPointer<QWidget>& owner, const std::string& caption, const std::string& path) {
    const OverwriteReply cancelled{OverwriteChoice::Cancel, false};
    return gui::AskWithDialog(
        owner, cancelled,
        [caption, path](QWidget* parent) {
            std::string shown = path;
            // When the path can't be shortened, the part after the last slash is shown: "/a/b.txt"
            // gives "b.txt". With no slash, npos + 1 wraps to 0 and the path is shown whole.
            if (!gui::CompactPathText(parent, shown, 300, 300, 50))
                shown = path.substr(path.find_last_of('/') + 1);
            const std::string text = common::FormatText("File [%s] already exists. Overwrite it?", shown.c_str());
            return new CZkBkQuestionDlg(QString::fromStdString(caption), QString::fromStdString(text), parent);
        },
        [](QDialog& dialog, int result) {
            OverwriteReply reply;
            reply.choice = result == CZkBkQuestionDlg::Yes  ? OverwriteChoice::Yes
                           : result == CZkBkQuestionDlg::No ? OverwriteChoice::No
                                                            : OverwriteChoice::Cancel;
            // A ticked box counts with Yes or No; after a cancel it is dropped, which matches
            // `cancelled`.
            reply.applyToAll = reply.choice != OverwriteChoice::Cancel && static_cast<CZkBkQuestionDlg&>(dialog).ApplyToAll();
            return reply;
        });
}

bool AskRootFoldersDialog(const QPointer<QWidget>& owner, const std::string& caption, std::vector<platform::ui::FolderRow>& rows) {
    using Taken = std::optional<std::vector<platform::ui::FolderRow>>;
    // The empty optional keeps a cancel apart from an OK that returns zero rows.
    const Taken taken = gui::AskWithDialog(
        owner, Taken{}, [caption, rows](QWidget* parent) { return new CZkBkRootFoldersDlg(caption, rows, parent); },
        [](QDialog& dialog, int result) {
            return result == CZkBkRootFoldersDlg::Ok ? Taken(static_cast<CZkBkRootFoldersDlg&>(dialog).Rows()) : Taken{};
        });
    if (!taken)
        return false;
    // The caller's rows are written here, once the wait is over, because the dialog worked on its
    // own copy.
    rows = *taken;
    return true;
}

bool AskSelectArchivesDialog(const QPointer<QWidget>& owner, const std::string& caption, std::vector<platform::ui::TickRow>& rows) {
    using Taken = std::optional<std::vector<platform::ui::TickRow>>;
    const Taken taken = gui::AskWithDialog(
        owner, Taken{}, [caption, rows](QWidget* parent) { return new CZkBkSelectArchivesDlg(caption, rows, parent); },
        [](QDialog& dialog, int result) {
            // Ok is 1 and Cancel 2, both non-zero, so the code is compared with Ok: 2 gives the
            // empty optional and the changed ticks are dropped.
            return result == CZkBkSelectArchivesDlg::Ok ? Taken(static_cast<CZkBkSelectArchivesDlg&>(dialog).Rows())
                                                        : Taken{};
        });
    if (!taken)
        return false;
    rows = *taken;
    return true;
}

}  // namespace restore
