#pragma once
// A prompt of platform/ui shown as the program's message box: its buttons, icon and default, and
// the answer read back from the button pressed. Every Qt prompter shows its boxes this way.

#include <QMessageBox>

#include "platform/ui/Prompter.h"

namespace gui {

// A box not yet shown; the caller shows it and owns it until then.
QMessageBox* MakePromptBox(const platform::ui::Prompt& prompt, QWidget* owner);

// The answer a box's result gives; a box closed by the window manager answers with its escape
// button (Cancel when offered), else with the prompt's default.
platform::ui::Answer PromptAnswer(int button, const platform::ui::Prompt& prompt);

}  // namespace gui
