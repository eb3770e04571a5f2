#include "gui/widgets/CPercentProgressCtrl.h"

#include <algorithm>

CPercentProgressCtrl::CPercentProgressCtrl(QWidget* parent) : QProgressBar(parent) {
    setTextVisible(true);
    setAlignment(Qt::AlignCenter);
}

QString CPercentProgressCtrl::text() const {
    const double lower = minimum();
    const double upper = maximum();
    if (lower >= upper)
        return QString();
    // Qt marks a bar whose range changed under its position as reset, below the range: it counts as
    // the lower end, where a new bar starts.
    const double position = std::max(value(), minimum());
    const double share = (position - lower) / (upper - lower);
    return QString("%1 %").arg(static_cast<int>(share * 100));
}

void CPercentProgressCtrl::paintEvent(QPaintEvent* event) {
    // Qt would draw an empty range as a busy bar.
    if (minimum() >= maximum())
        return;
    QProgressBar::paintEvent(event);
}
