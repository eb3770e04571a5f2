#include "gui/widgets/ProgramQuit.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <vector>

#include "gui/widgets/OpenWindows.h"

namespace gui {
namespace {

int Depth(const QWidget* window) {
    int depth = 0;
    for (const QWidget* parent = window->parentWidget(); parent; parent = parent->parentWidget())
        ++depth;
    return depth;
}

}  // namespace

void QuitProgram(const QWidget* keep) {
    std::vector<QPointer<QWidget>> windows;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window != keep && IsWindowAPersonHasOpen(window))
            windows.emplace_back(window);
    }
    std::stable_sort(windows.begin(), windows.end(),
                     [](const QPointer<QWidget>& a, const QPointer<QWidget>& b) { return Depth(a) > Depth(b); });
    // A window closed with its owner is gone already; one that refuses is left to its work's stop.
    for (const QPointer<QWidget>& window : windows) {
        if (window && window->isVisible())
            window->close();
    }
    QCoreApplication::exit(0);
}

}  // namespace gui
