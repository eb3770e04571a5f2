/*
 * Opens one of three media dialogs for a caller on any thread and gives back a handle through
 * which the caller can ask it to stop. The public methods differ only in the dialog type they pass
 * to the Open template, which builds the dialog on the window thread, ties it to the handle and
 * reports the outcome through the ended callback. That callback runs on the window thread either
 * way; when Open is called there, it runs before the handle is returned.
 */
#include "gui/discs/QtDiscWindows.h"

#include "gui/discs/CDVDBurnDialog.h"
#include "gui/discs/CDVDClearDriveDialog.h"
#include "gui/discs/CZkClearDriveDialog.h"

#include <QApplication>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <stdexcept>

namespace {

// The run's handle on a window that lives on the window thread.
class QtOpenWindow : public engine::OpenDiscWindow, public std::enable_shared_from_this<QtOpenWindow> {
public:
    // On the window thread, once the window exists.
    void Attach(MediaDialog* dialog) {
        // A stop may arrive before the dialog exists, while m_dialog is still null; the flag
        // carries it over to this point.
        m_dialog = dialog;
        if (m_stopRequested)
            dialog->StopFromRun();
    }

    void RequestStop() override {
        m_stopRequested = true;
        // The window is reached on its own thread, where it is known whether it still exists.
        auto self = shared_from_this();
        // The captured shared pointer keeps the handle alive until the queued call runs, even if
        // the caller has dropped it.
        QMetaObject::invokeMethod(qApp, [self] {
            if (self->m_dialog)
                self->m_dialog->StopFromRun();
        }, Qt::QueuedConnection);
    }

private:
    QPointer<MediaDialog> m_dialog;  // window thread only
    std::atomic<bool> m_stopRequested{false};
};

template <class Dialog, class Request>
std::shared_ptr<engine::OpenDiscWindow> Open(const Request& request, engine::DiscWindowEnded ended) {
    if (!qApp)
        throw std::runtime_error("the media window cannot be shown: the program has no windows");
    auto handle = std::make_shared<QtOpenWindow>();
    if (QThread::currentThread() == qApp->thread()) {
        Dialog dialog(request);
        handle->Attach(&dialog);
        dialog.exec();
        ended(dialog.Result(), dialog.ErrorText());
        return handle;
    }
    // The request is copied into the lambda because this function returns without waiting for the
    // dialog to be built.
    QMetaObject::invokeMethod(qApp, [request, ended, handle] {
        auto* dialog = new Dialog(request);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // Deletion on close is left to the event loop, so the dialog's result can still be read
        // here.
        QObject::connect(dialog, &QDialog::finished, dialog,
                         [dialog, ended](int) { ended(dialog->Result(), dialog->ErrorText()); });
        handle->Attach(dialog);
        dialog->open();
    }, Qt::QueuedConnection);
    return handle;
}

}  // namespace

std::shared_ptr<engine::OpenDiscWindow> QtDiscWindows::OpenBurn(const engine::BurnDiscRequest& request,
                                                                engine::DiscWindowEnded ended) {
    return Open<CDVDBurnDialog>(request, std::move(ended));
}

std::shared_ptr<engine::OpenDiscWindow> QtDiscWindows::OpenErase(const engine::EraseDiscRequest& request,
                                                                 engine::DiscWindowEnded ended) {
    return Open<CDVDClearDriveDialog>(request, std::move(ended));
}

std::shared_ptr<engine::OpenDiscWindow> QtDiscWindows::OpenClear(const engine::ClearDriveRequest& request,
                                                                 engine::DiscWindowEnded ended) {
    return Open<CZkClearDriveDialog>(request, std::move(ended));
}
