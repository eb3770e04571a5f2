#include "shell/HomeHeldNotice.h"

#include <unistd.h>

#include <QMessageBox>

#include <memory>
#include <string_view>

#include "gui/widgets/MessageBox.h"

namespace shell {

QMessageBox* MakeHomeHeldBox(const std::string& text, QWidget* parent) {
    constexpr std::string_view kProgram = "QuentoBackup: ";
    std::string_view shown = text;
    if (shown.starts_with(kProgram))
        shown.remove_prefix(kProgram.size());
    QString sentence = QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size()));
    if (!sentence.isEmpty())
        sentence[0] = sentence[0].toUpper();
    QMessageBox* box =
        gui::MakeMessageBox(QMessageBox::Critical, QStringLiteral("QuentoBackup"), sentence, QMessageBox::Ok, parent);
    box->setTextFormat(Qt::PlainText);  // the home's path is anyone's text
    return box;
}

void TellHomeHeld(const std::string& text) {
    if (::isatty(STDERR_FILENO))
        return;
    const std::unique_ptr<QMessageBox> box(MakeHomeHeldBox(text));
    box->exec();
}

}  // namespace shell
