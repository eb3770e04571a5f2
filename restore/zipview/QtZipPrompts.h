#pragma once
// The archive jobs' questions asked with the program's dialogs: the password dialog, the overwrite
// question and message boxes, owned by the archive window. A job asks from its own thread; the
// question is shown on the window's thread and the job waits for the answer. The window's thread
// is free meanwhile: it runs the progress window's loop and never waits for the job. A name or a
// path too long for a message box is shortened in its middle, so that the question fits its box.

#include <QPointer>
#include <QWidget>

#include "engine/archives/ZipJobPrompts.h"

namespace restore {

class QtZipPrompts : public ZipJobPrompts {
public:
    explicit QtZipPrompts(QWidget* window) : m_window(window) {}

    Password AskPassword(bool retry, bool offerSkipRest) override;
    Overwrite AskOverwrite(const std::string& targetPath) override;
    ZipAnswer AskYesNoCancel(const std::string& caption, const std::string& text) override;
    void ShowError(const std::string& caption, const std::string& text) override;
    bool OfferViewer(const std::string& caption, const std::string& text) override;
    bool AskVolume(uint32_t volume, const std::string& volumeFile) override;

private:
    QPointer<QWidget> m_window;
};

}  // namespace restore
