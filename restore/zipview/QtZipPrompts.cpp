#include "restore/zipview/QtZipPrompts.h"

#include <QMetaObject>
#include <QThread>

#include "common/FormatText.h"
#include "gui/widgets/MessageBox.h"
#include "restore/dialogs/DialogQuestions.h"

namespace restore {
namespace {

// Runs `ask` on the window's thread and waits for it; `fallback` when the window is gone.
template <class T, class F>
T OnWindowThread(const QPointer<QWidget>& window, T fallback, F ask) {
    QWidget* target = window.data();
    if (!target) return fallback;
    if (QThread::currentThread() == target->thread()) return ask(target);
    T answer = fallback;
    QMetaObject::invokeMethod(
        target, [&] { answer = ask(target); }, Qt::BlockingQueuedConnection);
    return answer;
}

ZipAnswer FromButton(QMessageBox::StandardButton button) {
    switch (button) {
    case QMessageBox::Yes: return ZipAnswer::Yes;
    case QMessageBox::No: return ZipAnswer::No;
    case QMessageBox::Ok: return ZipAnswer::Ok;
    default: return ZipAnswer::Cancel;
    }
}

}  // namespace

// The same dialogs and the same route as the restore's questions: a stop of the job ends them.
ZipJobPrompts::Password QtZipPrompts::AskPassword(bool retry) {
    if (m_window.isNull())
        return {};
    const platform::ui::PasswordReply reply = AskPasswordDialog(m_window, retry);
    Password answer;
    answer.answer = reply.choice == platform::ui::PasswordChoice::Ok     ? ZipAnswer::Ok
                    : reply.choice == platform::ui::PasswordChoice::Skip ? ZipAnswer::Skip
                                                                         : ZipAnswer::Cancel;
    answer.password = reply.password;
    return answer;
}

ZipJobPrompts::Overwrite QtZipPrompts::AskOverwrite(const std::string& targetPath) {
    if (m_window.isNull())
        return {};
    const platform::ui::OverwriteReply reply = AskOverwriteDialog(m_window, "Extract files", targetPath);
    Overwrite answer;
    answer.answer = reply.choice == platform::ui::OverwriteChoice::Yes  ? ZipAnswer::Yes
                    : reply.choice == platform::ui::OverwriteChoice::No ? ZipAnswer::No
                                                                        : ZipAnswer::Cancel;
    answer.applyToAll = reply.applyToAll;
    return answer;
}

ZipAnswer QtZipPrompts::AskYesNoCancel(const std::string& caption, const std::string& text) {
    return OnWindowThread(m_window, ZipAnswer::Cancel, [&](QWidget* window) {
        return FromButton(gui::AskMessageBox(QMessageBox::Critical, QString::fromStdString(caption),
                                             QString::fromStdString(text),
                                             QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, window));
    });
}

void QtZipPrompts::ShowError(const std::string& caption, const std::string& text) {
    OnWindowThread(m_window, 0, [&](QWidget* window) {
        gui::AskMessageBox(QMessageBox::Critical, QString::fromStdString(caption), QString::fromStdString(text),
                           QMessageBox::Ok, window);
        return 0;
    });
}

bool QtZipPrompts::AskVolume(uint32_t volume) {
    return OnWindowThread(m_window, false, [volume](QWidget* window) {
        const QString text = QString::fromStdString(common::FormatText("Please, insert disk %u", volume));
        return gui::AskMessageBox(QMessageBox::Information, QStringLiteral("QuentoBackup"), text,
                                  QMessageBox::Ok | QMessageBox::Cancel, window) == QMessageBox::Ok;
    });
}

}  // namespace restore
