#include "restore/zipview/QtZipPrompts.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <memory>

#include "common/FormatText.h"
#include "gui/widgets/MessageBox.h"
#include "gui/widgets/WindowThreadQuestion.h"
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

// The widest a word of a box's text may be: Qt's message box wraps its text at half the screen's
// width (500 pixels at most), less its icon and margins; a longer word would be cut by the box.
int LongestWord(const QWidget* box) {
    const QScreen* screen = box->screen() ? box->screen() : QGuiApplication::primaryScreen();
    return std::min(screen->availableGeometry().width() / 2, 500) - 120;
}

// Each word (a run without blanks: a name, a path) wider than `longest` loses its middle.
QString FitLongWords(const std::string& text, const QFontMetrics& metrics, int longest) {
    QStringList lines = QString::fromStdString(text).split(QLatin1Char('\n'));
    for (QString& line : lines) {
        QStringList words = line.split(QLatin1Char(' '));
        for (QString& word : words)
            if (metrics.horizontalAdvance(word) > longest) word = metrics.elidedText(word, Qt::ElideMiddle, longest);
        line = words.join(QLatin1Char(' '));
    }
    return lines.join(QLatin1Char('\n'));
}

// A message box asked by the job: opened by a worker, not by a click, it takes the keyboard once
// it shows.
std::unique_ptr<QMessageBox> MakeBox(QMessageBox::Icon icon, const std::string& caption, const std::string& text,
                                     QMessageBox::StandardButtons buttons, QWidget* window) {
    std::unique_ptr<QMessageBox> box(gui::MakeMessageBox(icon, QString::fromStdString(caption), QString(), buttons, window));
    box->setText(FitLongWords(text, box->fontMetrics(), LongestWord(box.get())));
    QTimer::singleShot(0, box.get(), [box = box.get()] { gui::TakeKeyboard(box); });
    return box;
}

QMessageBox::StandardButton AskBox(QMessageBox::Icon icon, const std::string& caption, const std::string& text,
                                   QMessageBox::StandardButtons buttons, QWidget* window) {
    return static_cast<QMessageBox::StandardButton>(MakeBox(icon, caption, text, buttons, window)->exec());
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
ZipJobPrompts::Password QtZipPrompts::AskPassword(bool retry, bool offerSkipRest) {
    if (m_window.isNull())
        return {};
    const PasswordAnswer reply = AskPasswordDialog(m_window, retry, offerSkipRest);
    Password answer;
    answer.answer = reply.choice == platform::ui::PasswordChoice::Ok ? ZipAnswer::Ok
                    : reply.skipRest                                 ? ZipAnswer::SkipRest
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
        return FromButton(
            AskBox(QMessageBox::Critical, caption, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, window));
    });
}

void QtZipPrompts::ShowError(const std::string& caption, const std::string& text) {
    OnWindowThread(m_window, 0, [&](QWidget* window) {
        AskBox(QMessageBox::Critical, caption, text, QMessageBox::Ok, window);
        return 0;
    });
}

bool QtZipPrompts::OfferViewer(const std::string& caption, const std::string& text) {
    return OnWindowThread(m_window, false, [&](QWidget* window) {
        const std::unique_ptr<QMessageBox> box = MakeBox(QMessageBox::Critical, caption, text, QMessageBox::Ok, window);
        const QPushButton* viewer = box->addButton(QStringLiteral("Abrir en el visor"), QMessageBox::AcceptRole);
        // Enter and Esc close the message; only a choice of the button opens another window.
        box->setDefaultButton(QMessageBox::Ok);
        box->setEscapeButton(QMessageBox::Ok);
        box->exec();
        return box->clickedButton() == viewer;
    });
}

bool QtZipPrompts::AskVolume(uint32_t volume, const std::string& volumeFile) {
    return OnWindowThread(m_window, false, [&](QWidget* window) {
        // A split archive's volume is a file beside the others, not a disk to insert.
        const std::string text =
            volumeFile.empty()
                ? common::FormatText("Please, insert disk %u", volume)
                : common::FormatText("Can't find volume %u of the archive:\n[%s]\nPut the file back in its place and "
                                     "press OK.",
                                     volume, volumeFile.c_str());
        return AskBox(QMessageBox::Information, "QuentoBackup", text, QMessageBox::Ok | QMessageBox::Cancel, window) ==
               QMessageBox::Ok;
    });
}

}  // namespace restore
