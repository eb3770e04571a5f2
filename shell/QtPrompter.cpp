/*
 * Shows a prompt as a message box and hands the answer back to the thread that asked. On the
 * application's thread the box runs in place; another thread registers a shared Pending, queues
 * the opening of the box to the window thread and waits until the box, a stop request or the
 * shutdown flag settles the answer. The mutex guards that flag, the pending list and each
 * Pending's answer. The prompter must be owned by a shared_ptr, since queued calls hold it weakly.
 */
#include "shell/QtPrompter.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QThread>

#include <chrono>

#include "gui/widgets/PromptBox.h"
#include "platform/core/Thread.h"

namespace shell {
namespace {

using platform::ui::Answer;

// The QPointer turns null when the window is destroyed, so a later box simply has no owner.
QPointer<QWidget>& OwnerWindow() {
    static QPointer<QWidget> owner;
    return owner;
}

QMessageBox* MakeBox(const platform::ui::Prompt& prompt) { return gui::MakePromptBox(prompt, OwnerWindow().data()); }

}  // namespace

struct QtPrompter::Pending {
    bool answered = false;
    Answer answer = Answer::Ok;
    QPointer<QMessageBox> box;  // window thread only
};

void QtPrompter::SetOwnerWindow(QWidget* owner) { OwnerWindow() = owner; }

Answer QtPrompter::AskOnWindowThread(const platform::ui::Prompt& prompt) {
    {
        // Held for the flag only: exec() runs an event loop in which handlers of other boxes may
        // need this mutex.
        std::lock_guard lock(m_mutex);
        if (m_shutdown)
            return prompt.defaultAnswer;
    }
    std::unique_ptr<QMessageBox> box(MakeBox(prompt));
    return gui::PromptAnswer(box->exec(), prompt);
}

Answer QtPrompter::Ask(const platform::ui::Prompt& prompt) {
    if (!qApp)
        return prompt.defaultAnswer;
    if (QThread::currentThread() == qApp->thread())
        return AskOnWindowThread(prompt);

    auto pending = std::make_shared<Pending>();
    {
        std::lock_guard lock(m_mutex);
        if (m_shutdown)
            return prompt.defaultAnswer;
        // Added under the same lock as the flag test, so no question slips in once shutdown is
        // set.
        m_pending.push_back(pending);
    }
    std::weak_ptr<QtPrompter> weakSelf = shared_from_this();
    QMetaObject::invokeMethod(qApp, [weakSelf, pending, prompt] {
        auto self = weakSelf.lock();
        if (!self)
            return;
        {
            // The wait may have ended before this queued call ran; then no box is opened.
            std::lock_guard lock(self->m_mutex);
            if (pending->answered)
                return;
        }
        QMessageBox* box = MakeBox(prompt);
        // open() returns at once and nobody here owns the box, so it deletes itself, which also
        // clears pending->box.
        box->setAttribute(Qt::WA_DeleteOnClose);
        pending->box = box;
        QObject::connect(box, &QMessageBox::finished, box, [weakSelf, pending, prompt](int result) {
            auto self = weakSelf.lock();
            if (!self)
                return;
            std::lock_guard lock(self->m_mutex);
            // The first answer stands; closing the box after the wait has ended changes nothing.
            if (!pending->answered) {
                pending->answered = true;
                pending->answer = gui::PromptAnswer(result, prompt);
            }
            self->m_changed.notify_all();
        });
        box->open();
    }, Qt::QueuedConnection);

    // The asking thread waits in slices so that a stop request ends the wait.
    const platform::Thread* asker = platform::Thread::Current();
    std::unique_lock lock(m_mutex);
    while (!pending->answered) {
        // A thread that platform::Thread does not know has no stop request to look at, so only the
        // answer or shutdown ends its wait.
        if (m_shutdown || (asker && asker->IsCancelRequested())) {
            pending->answered = true;
            pending->answer = prompt.defaultAnswer;
            break;
        }
        // A stop request does not signal m_changed, so it is noticed at the next slice, within
        // about 100 ms.
        m_changed.wait_for(lock, std::chrono::milliseconds(100));
    }
    std::erase(m_pending, pending);
    const Answer answer = pending->answer;
    lock.unlock();
    // A box still open for an ended wait goes away on the window thread.
    QMetaObject::invokeMethod(qApp, [pending] {
        // Queued to the same object after the opening call, so it runs after it and finds the box
        // if one was made.
        if (pending->box)
            pending->box->close();
    }, Qt::QueuedConnection);
    return answer;
}

void QtPrompter::EndWaits() {
    std::lock_guard lock(m_mutex);
    m_shutdown = true;
    m_changed.notify_all();
}

void QtPrompter::Shutdown() {
    std::vector<std::shared_ptr<Pending>> open;
    {
        std::lock_guard lock(m_mutex);
        // Copied because waiting threads erase their entries meanwhile, and because closing a box
        // runs its handler, which takes the mutex.
        open = m_pending;
    }
    EndWaits();
    for (const auto& pending : open) {
        if (pending->box)
            pending->box->close();
    }
}

}  // namespace shell
