#include "shell/HomeHeldNotice.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdlib>
#include <memory>
#include <string_view>

#include "gui/widgets/MessageBox.h"
#include "gui/widgets/QtTranslation.h"
#include "platform/core/Processes.h"

namespace shell {
namespace {

bool Set(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// Whether the application a box needs may be made here at all: no display is named for the
// platform Qt would take.
bool DisplayAtHand() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const std::string_view named = platform ? platform : "";
    if (named.empty())
        return Set("DISPLAY") || Set("WAYLAND_DISPLAY");
    if (named.starts_with("xcb"))
        return Set("DISPLAY");
    if (named.starts_with("wayland"))
        return Set("WAYLAND_DISPLAY");
    return true;
}

}  // namespace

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

void TellHomeHeld(const std::string& text, int argc, char** argv) {
    if (platform::ErrorOutputIsTerminal())
        return;
    if (QCoreApplication::instance()) {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            return;  // a core application shows no window
        const std::unique_ptr<QMessageBox> box(MakeHomeHeldBox(text));
        box->exec();
        return;
    }
    if (!DisplayAtHand())
        return;
    // The box's application in a process of its own: a display named but not reachable (a server
    // gone, a session not ready) ends that process, never this start's status.
    platform::RunInChildProcess([&text, argc, argv]() mutable {
        char name[] = "QuentoBackup";
        char* nameOnly[] = {name, nullptr};
        if (argc < 1 || !argv) {
            argc = 1;
            argv = nameOnly;
        }
        QApplication app(argc, argv);
        gui::InstallQtSpanish();
        const std::unique_ptr<QMessageBox> box(MakeHomeHeldBox(text));
        box->exec();
    });
}

}  // namespace shell
