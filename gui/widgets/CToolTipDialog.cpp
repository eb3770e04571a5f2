#include "gui/widgets/CToolTipDialog.h"

#include <QHelpEvent>

#include "gui/widgets/CToolTipMap.h"

CToolTipDialog::CToolTipDialog(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags) {}

bool CToolTipDialog::OnToolTipNeedText(QHelpEvent* event) {
    // A map with an empty table answers from the string resources alone.
    return CToolTipMap().OnNeedText(this, event);
}

bool CToolTipDialog::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip && OnToolTipNeedText(static_cast<QHelpEvent*>(event)))
        return true;
    return QDialog::event(event);
}
