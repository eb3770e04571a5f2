/*
 * Turns each question of the restore worker into a dialog over the restore window and hands the
 * answer back as the call's return value or in the rows passed in. Plain prompts and the archive
 * file dialog are built here through gui::AskWithDialog, from one function that makes the dialog
 * and one that reads its result; the other questions go to ready-made dialogs.
 */
#include "restore/diskwindow/DiskReadPrompter.h"

#include <QFileDialog>
#include <QMessageBox>

#include "common/PathText.h"
#include "gui/widgets/FileDialogFilter.h"
#include "gui/widgets/PromptBox.h"
#include "gui/widgets/WindowThreadQuestion.h"
#include "restore/dialogs/DialogQuestions.h"

namespace restore {

using platform::ui::Answer;

Answer DiskReadPrompter::Ask(const platform::ui::Prompt& prompt) {
    // The answer for a question that gets none: Cancel when the prompt has that button, otherwise
    // the prompt's default, so the worker does not receive Cancel from a box that never offered
    // it.
    const Answer unanswered = platform::ui::IsOffered(prompt.buttons, Answer::Cancel) ? Answer::Cancel : prompt.defaultAnswer;
    return gui::AskWithDialog(
        m_window, unanswered, [prompt](QWidget* parent) { return gui::MakePromptBox(prompt, parent); },
        [prompt](QDialog&, int result) { return gui::PromptAnswer(result, prompt); });
}

platform::ui::PasswordReply DiskReadPrompter::AskPassword(const platform::ui::PasswordQuestion& question) {
    return AskPasswordDialog(m_window, question.retry);
}

bool DiskReadPrompter::AskFolders(const std::string& caption, std::vector<platform::ui::FolderRow>& rows) {
    return AskRootFoldersDialog(m_window, caption, rows);
}

bool DiskReadPrompter::AskTicks(const std::string& caption, std::vector<platform::ui::TickRow>& rows) {
    return AskSelectArchivesDialog(m_window, caption, rows);
}

platform::ui::OverwriteReply DiskReadPrompter::AskOverwrite(const platform::ui::OverwriteQuestion& question) {
    return AskOverwriteDialog(m_window, question.caption, question.path);
}

std::string DiskReadPrompter::AskOpenFile(const platform::ui::OpenFileQuestion& question) {
    return gui::AskWithDialog(
        m_window, std::string(),
        [question](QWidget* parent) {
            auto* dialog = new QFileDialog(parent, QString::fromStdString(question.caption),
                                           QString::fromStdString(common::GetFileDir(question.initialPath)));
            dialog->setFileMode(QFileDialog::ExistingFile);
            dialog->setNameFilter(gui::FileDialogFilter(QString::fromStdString(question.caption),
                                                        QString::fromStdString(question.namePattern)));
            // The initial path is split in two: its folder opens the dialog above, and its file
            // name is preselected here.
            dialog->selectFile(QString::fromStdString(common::GetFileNameExt(question.initialPath)));
            return dialog;
        },
        [](QDialog& dialog, int result) {
            // The cast holds because the function above makes a QFileDialog. The result is tested
            // as well as the list, since a preselected file may be listed even after a cancel; a
            // cancel gives an empty string.
            const QStringList files = static_cast<QFileDialog&>(dialog).selectedFiles();
            return result == QDialog::Accepted && !files.isEmpty() ? files.front().toStdString() : std::string();
        });
}

}  // namespace restore
