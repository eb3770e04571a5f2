#pragma once
// Answers the modal windows an archive window opens while a test drives it: each answer waits for
// the next modal window that is not a progress window and acts on it (fills it, presses a button).
// What each message box said is kept.

#include <deque>
#include <functional>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QPointer>
#include <QWidget>

#include "restore/zipview/ZipProgressDialog.h"

class ModalAnswers : public QObject {
public:
    using Answer = std::function<void(QWidget*)>;

    ModalAnswers() {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, &ModalAnswers::Poll);
        m_timer.start();
    }
    void Then(Answer answer) { m_answers.push_back(std::move(answer)); }
    // Presses the button with this text on the next modal window (a message box or a dialog).
    void Press(const QString& text) {
        Then([text](QWidget* window) { Click(window, text); });
    }
    static void Click(QWidget* window, const QString& text) {
        for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
            if (button->text().remove(QLatin1Char('&')) == text) {
                button->click();
                return;
            }
        }
        qWarning("no button %s", qPrintable(text));
    }
    bool Done() const { return m_answers.empty(); }

    QStringList texts;  // of the message boxes and the windows answered, in order

private:
    void Poll() {
        QWidget* window = QApplication::activeModalWidget();
        if (!window || qobject_cast<restore::ZipProgressDialog*>(window) || m_answers.empty() || window == m_last)
            return;
        m_last = window;
        if (auto* box = qobject_cast<QMessageBox*>(window)) {
            texts << box->text();
        } else {
            texts << window->windowTitle();
        }
        Answer answer = std::move(m_answers.front());
        m_answers.pop_front();
        QWidget* target = window;
        QTimer::singleShot(0, target, [answer, target] { answer(target); });
    }

    QTimer m_timer;
    std::deque<Answer> m_answers;
    QPointer<QWidget> m_last;
};
