#pragma once
// Helpers of the media window tests: controls found by their ids, and the closing messages, which
// are read and answered as a user would.

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <vector>

#include "gui/widgets/ControlId.h"

namespace windowtest {

// How long a test waits for what a window does in its own time (a drive's run under the sanitizers).
constexpr int kPatience = 60000;

// A control the user can reach: shown and enabled.
inline bool Shown(QWidget* control) {
    return control->isVisible() && control->isEnabled();
}

template <class Control>
Control* FindById(QWidget* window, int id) {
    for (Control* control : window->findChildren<Control*>()) {
        if (gui::GetControlId(control) == id)
            return control;
    }
    return nullptr;
}

// The shown window of that class among the top-level ones; null when none shows.
template <class Window>
Window* ShownWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<Window*>(widget); window && window->isVisible())
            return window;
    }
    return nullptr;
}

// Watches for message boxes; each one seen is recorded and, when answering, closed with OK.
class MessageBoxes : public QObject {
public:
    struct Seen {
        QString caption;
        QString text;
        QMessageBox::Icon icon;
        bool modal;
    };

    explicit MessageBoxes(bool answer = true) : m_answer(answer) {
        connect(&m_timer, &QTimer::timeout, this, [this] { Look(); });
        m_timer.start(5);
    }
    ~MessageBoxes() override { CloseAll(); }

    const std::vector<Seen>& SeenBoxes() const { return m_seen; }
    // The boxes still on the screen.
    std::vector<QMessageBox*> Open() const {
        std::vector<QMessageBox*> open;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
                open.push_back(box);
        }
        return open;
    }
    void CloseAll() {
        for (QMessageBox* box : Open())
            box->button(QMessageBox::Ok)->click();
    }

private:
    void Look() {
        for (QMessageBox* box : Open()) {
            if (box->property("seen").toBool())
                continue;
            box->setProperty("seen", true);
            m_seen.push_back({box->windowTitle(), box->text(), box->icon(), box->isModal()});
            if (m_answer)
                QTimer::singleShot(0, box->button(QMessageBox::Ok), &QPushButton::click);
        }
    }

    bool m_answer;
    QTimer m_timer;
    std::vector<Seen> m_seen;
};

}  // namespace windowtest
