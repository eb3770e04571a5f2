/*
 * Translates between the prompt types of platform::ui and those of QMessageBox, in both
 * directions. MakePromptBox maps the buttons, icon and default and leaves the building of the box
 * to MakeMessageBox. Once the caller has shown the box, PromptAnswer maps its result back and
 * needs the same prompt, since a result that names no known button is settled from it.
 */
#include "gui/widgets/PromptBox.h"

#include "gui/widgets/MessageBox.h"

namespace gui {
namespace {

using platform::ui::Answer;
using platform::ui::Buttons;
using platform::ui::Icon;

QMessageBox::StandardButtons ToButtons(Buttons buttons) {
    switch (buttons) {
    case Buttons::Ok: return QMessageBox::Ok;
    case Buttons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case Buttons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case Buttons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case Buttons::RetryCancel: return QMessageBox::Retry | QMessageBox::Cancel;
    case Buttons::AbortRetryIgnore: return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    }
    // Reached by a value that no case names: the box still gets one button to close it with.
    return QMessageBox::Ok;
}

QMessageBox::StandardButton ToButton(Answer answer) {
    switch (answer) {
    case Answer::Ok: return QMessageBox::Ok;
    case Answer::Cancel: return QMessageBox::Cancel;
    case Answer::Yes: return QMessageBox::Yes;
    case Answer::No: return QMessageBox::No;
    case Answer::Retry: return QMessageBox::Retry;
    case Answer::Abort: return QMessageBox::Abort;
    case Answer::Ignore: return QMessageBox::Ignore;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon ToIcon(Icon icon) {
    switch (icon) {
    case Icon::None: return QMessageBox::NoIcon;
    case Icon::Information: return QMessageBox::Information;
    case Icon::Warning: return QMessageBox::Warning;
    case Icon::Error: return QMessageBox::Critical;
    case Icon::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

QMessageBox* MakePromptBox(const platform::ui::Prompt& prompt, QWidget* owner) {
    // A default that IsOffered rejects becomes NoButton, for which MakeMessageBox sets no default
    // and leaves the choice to Qt.
    const bool offered = platform::ui::IsOffered(prompt.buttons, prompt.defaultAnswer);
    return MakeMessageBox(ToIcon(prompt.icon), QString::fromStdString(prompt.caption), QString::fromStdString(prompt.text),
                          ToButtons(prompt.buttons), owner, offered ? ToButton(prompt.defaultAnswer) : QMessageBox::NoButton);
}

Answer PromptAnswer(int button, const platform::ui::Prompt& prompt) {
    switch (button) {
    case QMessageBox::Ok: return Answer::Ok;
    case QMessageBox::Cancel: return Answer::Cancel;
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    case QMessageBox::Retry: return Answer::Retry;
    case QMessageBox::Abort: return Answer::Abort;
    case QMessageBox::Ignore: return Answer::Ignore;
    default:
        // A result such as NoButton ends here. A prompt with OkCancel then answers Cancel; one
        // with YesNo has no Cancel to give, so its default is returned.
        if (platform::ui::IsOffered(prompt.buttons, Answer::Cancel))
            return Answer::Cancel;
        return prompt.defaultAnswer;
    }
}

}  // namespace gui
