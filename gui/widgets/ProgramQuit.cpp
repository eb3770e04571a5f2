#include "gui/widgets/ProgramQuit.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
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

bool Holds(const QWidget* outer, const QWidget* inner) {
    for (const QWidget* parent = inner->parentWidget(); parent; parent = parent->parentWidget()) {
        if (parent == outer)
            return true;
    }
    return false;
}

bool Gone(const std::vector<QPointer<QWidget>>& windows) {
    return std::none_of(windows.begin(), windows.end(),
                        [](const QPointer<QWidget>& window) { return window && window->isVisible(); });
}

// The poll of a quit that waits for refused windows (one at a time).
QPointer<QTimer>& Waiting() {
    static QPointer<QTimer> timer;
    return timer;
}

// Every window a person has open but `keep` and those `skip` says to leave, the innermost first.
template <typename Skip>
std::vector<QPointer<QWidget>> OpenWindows(const QWidget* keep, Skip skip) {
    std::vector<QPointer<QWidget>> windows;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window != keep && IsWindowAPersonHasOpen(window) && !skip(window))
            windows.emplace_back(window);
    }
    std::stable_sort(windows.begin(), windows.end(),
                     [](const QPointer<QWidget>& a, const QPointer<QWidget>& b) { return Depth(a) > Depth(b); });
    return windows;
}

// While the quit waits, a window waited for may open a box or a question over itself (the end of
// its work told, a question of its stopping work): no person answers it now, so it is closed as
// the first pass closed every other, and the window it was opened over can go.
void CloseWhatTheyOpened(const std::vector<QPointer<QWidget>>& refused, const QWidget* keep) {
    const auto heldByNone = [&refused](const QWidget* window) {
        return std::none_of(refused.begin(), refused.end(),
                            [window](const QPointer<QWidget>& outer) { return outer && Holds(outer, window); });
    };
    for (const QPointer<QWidget>& window : OpenWindows(keep, heldByNone)) {
        if (window && window->isVisible())
            window->close();
    }
}

}  // namespace

void QuitProgram(const QWidget* keep) {
    delete Waiting().data();
    const std::vector<QPointer<QWidget>> windows = OpenWindows(keep, [](const QWidget*) { return false; });
    // A window closed with its owner is gone already.
    std::vector<QPointer<QWidget>> refused;
    for (const QPointer<QWidget>& window : windows) {
        if (!window || !window->isVisible())
            continue;
        const bool holdsOneWaitedFor = std::any_of(refused.begin(), refused.end(), [&window](const QPointer<QWidget>& inner) {
            return inner && Holds(window, inner);
        });
        if (holdsOneWaitedFor)
            continue;
        if (!window->close() && window && window->isVisible())
            refused.push_back(window);
    }
    if (refused.empty()) {
        QCoreApplication::exit(0);
        return;
    }
    auto* timer = new QTimer(QCoreApplication::instance());
    Waiting() = timer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, refused, keep] {
        if (!Gone(refused)) {
            CloseWhatTheyOpened(refused, keep);
            return;
        }
        timer->deleteLater();
        QuitProgram(keep);
    });
    timer->start(50);
}

}  // namespace gui
