#pragma once
// The archive jobs' questions asked with the program's dialogs over the archive window, as the
// restore window answers its worker (WindowPrompter): a job asks from its own thread, the
// question is shown on the window's thread and the job waits for the answer; a stop of the job, or
// the window's end, closes it. The window's thread is free meanwhile: it runs the progress window's
// loop and never waits for the job. A name or a path too long for a message box is shortened in
// its middle, so that the question fits its box.

#include "restore/dialogs/WindowPrompter.h"

namespace restore {

class QtZipPrompts : public WindowPrompter {
public:
    explicit QtZipPrompts(QWidget* window);
};

}  // namespace restore
