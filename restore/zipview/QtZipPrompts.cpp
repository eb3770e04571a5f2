#include "restore/zipview/QtZipPrompts.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

#include <algorithm>

#include "gui/widgets/PromptBox.h"

namespace restore {
namespace {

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

QMessageBox* MakeFittedBox(const platform::ui::Prompt& prompt, QWidget* parent) {
    QMessageBox* box = gui::MakePromptBox(prompt, parent);
    box->setText(FitLongWords(prompt.text, box->fontMetrics(), LongestWord(box)));
    return box;
}

}  // namespace

QtZipPrompts::QtZipPrompts(QWidget* window) : WindowPrompter(window, &MakeFittedBox) {}

}  // namespace restore
