/*
 * Answers a worker's questions by showing each one over a single window and waiting for the reply.
 * The password, folder, tick and overwrite questions go on to the shared dialog functions, while
 * prompts, offers and the file choice are built here as Qt boxes. Each question carries its own
 * fallback answer for a dialog closed from outside, and its lambdas hold copies instead of `this`.
 */
#include "restore/dialogs/WindowPrompter.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "common/PathText.h"
#include "gui/widgets/FileDialogFilter.h"
#include "gui/widgets/PromptBox.h"
#include "gui/widgets/WindowThreadQuestion.h"
#include "restore/dialogs/DialogQuestions.h"

namespace restore {

using platform::ui::Answer;

// An empty maker is replaced here, so the questions can call `m_makeBox` without testing it.
WindowPrompter::WindowPrompter(QWidget* window, BoxMaker makeBox)
    : m_window(window), m_makeBox(makeBox ? std::move(makeBox) : BoxMaker(&gui::MakePromptBox)) {}

Answer WindowPrompter::Ask(const platform::ui::Prompt& prompt) {
    // The answer for a question closed unanswered: Cancel where the prompt offers it, as with OK
    // and Cancel; a prompt with no Cancel button falls back to its own default answer.
    const Answer unanswered = platform::ui::IsOffered(prompt.buttons, Answer::Cancel) ? Answer::Cancel : prompt.defaultAnswer;
    return gui::AskWithDialog(
        m_window, unanswered, [makeBox = m_makeBox, prompt](QWidget* parent) { return makeBox(prompt, parent); },
        [prompt](QDialog&, int result) { return gui::PromptAnswer(result, prompt); });
}

platform::ui::PasswordReply WindowPrompter::AskPassword(const platform::ui::PasswordQuestion& question) {
    return AskPasswordDialog(m_window, question.retry, question.offerSkipRest);
}

bool WindowPrompter::AskFolders(const std::string& caption, std::vector<platform::ui::FolderRow>& rows) {
    return AskRootFoldersDialog(m_window, caption, rows);
}

bool WindowPrompter::AskTicks(const std::string& caption, std::vector<platform::ui::TickRow>& rows) {
    return AskSelectArchivesDialog(m_window, caption, rows);
}

platform::ui::OverwriteReply WindowPrompter::AskOverwrite(const platform::ui::OverwriteQuestion& question) {
    return AskOverwriteDialog(m_window, question.caption, question.path);
}

bool WindowPrompter::AskOffer(const platform::ui::OfferQuestion& question) {
    // `buttons` is left at the prompt's default, which has to include OK: Enter and Esc are tied
    // to that button below.
    platform::ui::Prompt message;
    message.text = question.text;
    message.caption = question.caption;
    message.icon = platform::ui::Icon::Error;
    const QString offer = QString::fromStdString(question.offer);
    return gui::AskWithDialog(
        m_window, false,
        [makeBox = m_makeBox, message, offer](QWidget* parent) {
            QMessageBox* box = makeBox(message, parent);
            box->addButton(offer, QMessageBox::AcceptRole);
            // Enter and Esc close the message; only a choice of the button takes the offer.
            box->setDefaultButton(QMessageBox::Ok);
            box->setEscapeButton(QMessageBox::Ok);
            return box;
        },
        [](QDialog& dialog, int) {
            // the prompt's buttons are standard ones: the offer is the one that is not
            const auto& box = static_cast<QMessageBox&>(dialog);
            QAbstractButton* chosen = box.clickedButton();
            // The result code is ignored because Qt gives custom buttons no standard code. No
            // clicked button counts as a refusal, as does OK, which is a standard button.
            return chosen && box.standardButton(chosen) == QMessageBox::NoButton;
        });
}

std::string WindowPrompter::AskOpenFile(const platform::ui::OpenFileQuestion& question) {
    return gui::AskWithDialog(
        m_window, std::string(),
        [question](QWidget* parent) {
            auto* dialog = new QFileDialog(parent, QString::fromStdString(question.caption),
                                           QString::fromStdString(common::GetFileDir(question.initialPath)));
            dialog->setFileMode(QFileDialog::ExistingFile);
            dialog->setNameFilter(gui::FileDialogFilter(QString::fromStdString(question.caption),
                                                        QString::fromStdString(question.namePattern)));
            dialog->selectFile(QString::fromStdString(common::GetFileNameExt(question.initialPath)));
            return dialog;
        },
        [](QDialog& dialog, int result) {
            const QStringList files = static_cast<QFileDialog&>(dialog).selectedFiles();
            // The result is tested as well as the list, since a file dialog can report its
            // preselected file after a cancel. An empty string tells the caller that nothing was
            // chosen.
            return result == QDialog::Accepted && !files.isEmpty() ? files.front().toStdString() : std::string();
        });
}

}  // namespace restore
