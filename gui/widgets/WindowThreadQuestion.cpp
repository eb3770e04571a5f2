/*
 * Carries a question from a worker to the window thread and its answer back through one shared
 * record. The worker queues a call that builds and opens the dialog, then waits on the record's
 * condition variable. The first of three events to take the mutex settles the outcome by setting
 * `done`: the answer, the loss of the dialog or its owner, or the worker's stop request.
 */
#include "gui/widgets/WindowThreadQuestion.h"

#include <QApplication>
#include <QDialog>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/core/Thread.h"

namespace gui {
namespace {

// Shared by the asking thread and the window thread; `dialog` is touched on the window thread only.
struct Question {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    bool answered = false;
    QPointer<QDialog> dialog;

    void Finish(bool withAnswer) {
        std::lock_guard lock(mutex);
        // The first outcome stands: when an answered dialog is later destroyed, this call with
        // false leaves `answered` true.
        if (!done) {
            done = true;
            answered = withAnswer;
        }
        changed.notify_all();
    }
};

}  // namespace

void TakeKeyboard(QWidget* window) {
    window->activateWindow();
    auto* retry = new QTimer(window);
    retry->setInterval(100);
    auto tries = std::make_shared<int>(0);
    QObject::connect(retry, &QTimer::timeout, window, [window, retry, tries] {
        // The counter passes 20 at the 21st tick, so 20 retries at 100 ms make up the two seconds.
        if (window->isActiveWindow() || !window->isVisible() || ++*tries > 20) {
            retry->deleteLater();
            return;
        }
        window->activateWindow();
    });
    retry->start();
}

bool AskWithDialog(const QPointer<QWidget>& owner, const std::function<QDialog*(QWidget* owner)>& make,
                   const std::function<void(QDialog& dialog, int result)>& read) {
    if (!qApp || owner.isNull())
        return false;
    if (QThread::currentThread() == qApp->thread()) {
        std::unique_ptr<QDialog> dialog(make(owner.data()));
        const int result = dialog->exec();
        read(*dialog, result);
        return true;
    }

    // Shared ownership, since the queued call and the dialog's connections may outlive the
    // worker's wait.
    auto question = std::make_shared<Question>();
    const QPointer<QWidget> guard = owner;
    QMetaObject::invokeMethod(qApp, [question, guard, make, read] {
        {
            std::lock_guard lock(question->mutex);
            // The worker stopped waiting before this call ran, so no dialog is made.
            if (question->done)
                return;
        }
        if (!guard) {
            question->Finish(false);
            return;
        }
        QDialog* dialog = make(guard.data());
        question->dialog = dialog;
        QObject::connect(dialog, &QDialog::finished, dialog, [question, dialog, read](int result) {
            {
                std::lock_guard lock(question->mutex);
                if (!question->done) {
                    // Runs under the lock: the worker can't give up halfway, and it sees `done`
                    // only after the answer is stored.
                    read(*dialog, result);
                    question->done = question->answered = true;
                }
                question->changed.notify_all();
            }
            dialog->deleteLater();
        });
        // Gone with its owner before it was answered.
        QObject::connect(dialog, &QObject::destroyed, [question] { question->Finish(false); });
        dialog->open();
        TakeKeyboard(dialog);
    }, Qt::QueuedConnection);

    // The wait goes in slices so that a stop request ends it.
    const platform::Thread* asker = platform::Thread::Current();
    std::unique_lock lock(question->mutex);
    while (!question->done) {
        if (asker && asker->IsCancelRequested()) {
            question->done = true;
            break;
        }
        question->changed.wait_for(lock, std::chrono::milliseconds(100));
    }
    const bool answered = question->answered;
    lock.unlock();
    if (!answered) {
        // Rejecting runs the finished handler, which finds `done` set, skips `read` and only
        // deletes the dialog.
        QMetaObject::invokeMethod(qApp, [question] {
            if (question->dialog)
                question->dialog->reject();
        }, Qt::QueuedConnection);
    }
    return answered;
}

}  // namespace gui
