#include "restore/zipview/QtZipPrompts.h"

#include <QMetaObject>
#include <QThread>

#include "common/FormatText.h"
#include "gui/widgets/MessageBox.h"
#include "gui/widgets/ShellWrappers.h"
#include "restore/dialogs/CZkBkPasswordDlg.h"
#include "restore/dialogs/CZkBkQuestionDlg.h"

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

ZipJobPrompts::Password QtZipPrompts::AskPassword(bool retry) {
    return OnWindowThread(m_window, Password{}, [retry](QWidget* window) {
        CZkBkPasswordDlg dialog(retry, window);
        const int result = dialog.exec();
        Password answer;
        answer.answer = result == CZkBkPasswordDlg::Ok     ? ZipAnswer::Ok
                        : result == CZkBkPasswordDlg::Skip ? ZipAnswer::Skip
                                                           : ZipAnswer::Cancel;
        if (answer.answer == ZipAnswer::Ok) answer.password = dialog.Password().toStdString();
        return answer;
    });
}

ZipJobPrompts::Overwrite QtZipPrompts::AskOverwrite(const std::string& targetPath) {
    return OnWindowThread(m_window, Overwrite{}, [targetPath](QWidget* window) {
        std::string shown = targetPath;
        if (!gui::CompactPathText(window, shown, 300, 300, 50)) shown = targetPath.substr(targetPath.find_last_of('/') + 1);
        CZkBkQuestionDlg dialog(QStringLiteral("Extract files"),
                                QString::fromStdString(
                                    common::FormatText("File [%s] already exists. Overwrite it?", shown.c_str())),
                                window);
        const int result = dialog.exec();
        Overwrite answer;
        answer.answer = result == CZkBkQuestionDlg::Yes  ? ZipAnswer::Yes
                        : result == CZkBkQuestionDlg::No ? ZipAnswer::No
                                                         : ZipAnswer::Cancel;
        if (answer.answer != ZipAnswer::Cancel) answer.applyToAll = dialog.ApplyToAll();
        return answer;
    });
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
