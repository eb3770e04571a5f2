#pragma once
// Window tests: message boxes answered as a user would (each one recorded), and a modal dialog
// acted on once it shows. Header-only; needs a QApplication.

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <deque>
#include <functional>
#include <vector>

namespace testsupport {

class BoxAnswers : public QObject {
public:
    struct Seen {
        QString caption;
        QString text;
        QMessageBox::Icon icon;
        QMessageBox::StandardButton defaultButton;  // what Enter presses
        QString informative;
        QString detailed;
        // Each button's text and tool tip, as "text: tip" (just "text" without a tip), in the
        // box's order.
        QStringList buttons;
    };

    // Each box is answered with the next button queued by Then, else with `fallback`.
    explicit BoxAnswers(QMessageBox::StandardButton fallback = QMessageBox::Ok) : m_fallback(fallback) {
        connect(&m_timer, &QTimer::timeout, this, [this] { Look(); });
        m_timer.start(5);
    }
    BoxAnswers& Then(QMessageBox::StandardButton button) {
        m_queue.push_back(button);
        return *this;
    }
    const std::vector<Seen>& SeenBoxes() const { return m_seen; }
    QStringList Texts() const {
        QStringList texts;
        for (const Seen& seen : m_seen)
            texts << seen.text;
        return texts;
    }
    void Clear() { m_seen.clear(); }

private:
    void Look() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (!box || !box->isVisible() || box->property("answered").toBool())
                continue;
            box->setProperty("answered", true);
            QStringList buttons;
            for (const QAbstractButton* button : box->buttons())
                buttons << (button->toolTip().isEmpty() ? button->text() : button->text() + ": " + button->toolTip());
            m_seen.push_back({box->windowTitle(), box->text(), box->icon(), box->standardButton(box->defaultButton()),
                              box->informativeText(), box->detailedText(), buttons});
            QMessageBox::StandardButton answer = m_fallback;
            if (!m_queue.empty()) {
                answer = m_queue.front();
                m_queue.pop_front();
            }
            QAbstractButton* button = box->button(answer);
            if (!button)
                button = box->buttons().isEmpty() ? nullptr : box->buttons().front();
            if (button)
                QTimer::singleShot(0, button, &QAbstractButton::click);
        }
    }

    QMessageBox::StandardButton m_fallback;
    std::deque<QMessageBox::StandardButton> m_queue;
    QTimer m_timer;
    std::vector<Seen> m_seen;
};

// Calls `act` with the next modal dialog (not a message box) that shows, from within its loop.
// `act` must end the dialog. Gives up after 20 s; a poll still waiting when the application ends
// goes with it.
inline void WhenDialogShows(std::function<void(QDialog*)> act) {
    auto* poll = new QTimer(QCoreApplication::instance());
    auto deadline = std::make_shared<QDeadlineTimer>(20000);
    QObject::connect(poll, &QTimer::timeout, [poll, act, deadline] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* dialog = qobject_cast<QDialog*>(modal);
        if (dialog && !qobject_cast<QMessageBox*>(dialog) && dialog->isVisible()) {
            poll->stop();
            poll->deleteLater();
            act(dialog);
        } else if (deadline->hasExpired()) {
            poll->stop();
            poll->deleteLater();
        }
    });
    poll->start(5);
}

}  // namespace testsupport
