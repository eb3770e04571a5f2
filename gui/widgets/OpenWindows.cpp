/*
 * Judges a widget by its visibility, window type and flags; null gives false.
 */
#include "gui/widgets/OpenWindows.h"

#include <QWidget>

namespace gui {

bool IsWindowAPersonHasOpen(const QWidget* window) {
    if (!window || !window->isWindow() || !window->isVisible())
        return false;
    const Qt::WindowType type = window->windowType();
    // Popup, Tool and ToolTip contain the Window bit too, so the whole type is compared.
    if (type != Qt::Window && type != Qt::Dialog && type != Qt::Sheet)
        return false;
    return !window->windowFlags().testFlag(Qt::BypassWindowManagerHint);
}

}  // namespace gui
