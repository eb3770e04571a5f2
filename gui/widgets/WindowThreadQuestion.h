#pragma once
// A question that a worker thread asks with a dialog on the window thread. The worker waits for the
// answer; the window thread stays free (the dialog opens window-modal, it runs no loop of its own).
// The wait ends without an answer when the asking thread is asked to stop (its platform::Thread
// cancel request) or when the owner window goes: the dialog is then rejected and closed, and the
// worker goes on with its fallback. Asked on the window thread itself, the dialog runs modally.

#include <functional>
#include <memory>

#include <QPointer>
#include <QWidget>

class QDialog;

namespace gui {

// Makes a window just shown (by a worker's question, not by a click) the active one, so that it has
// the keyboard at once: the window system is asked again every 100 ms until it is active, for at
// most two seconds (a window manager may pass over a request made while it maps the window).
void TakeKeyboard(QWidget* window);

// The owner is held in a QPointer made on the window thread, so that a worker never names a window
// that may be going; without an owner (or once it has gone) nothing is asked. `make` builds the
// dialog with the owner as its parent; `read` takes the answer from
// the dialog and the code it ended with. Both run on the window thread; `read` runs at most once,
// and only when the function returns true.
bool AskWithDialog(const QPointer<QWidget>& owner, const std::function<QDialog*(QWidget* owner)>& make,
                   const std::function<void(QDialog& dialog, int result)>& read);

// The same, giving the answer `read` returns, or `fallback` when there was none.
template <class Reply, class Make, class Read>
Reply AskWithDialog(const QPointer<QWidget>& owner, const Reply& fallback, Make make, Read read) {
    auto reply = std::make_shared<Reply>(fallback);
    const bool answered = AskWithDialog(owner, make, [reply, read](QDialog& dialog, int result) {
        *reply = read(dialog, result);
    });
    return answered ? *reply : fallback;
}

}  // namespace gui
