#include "gui/widgets/WheelGuard.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QPointer>

namespace gui {

namespace {

// The widget when it is one of the fields the guard covers.
QWidget* GuardedField(QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    if (qobject_cast<QComboBox*>(widget) || qobject_cast<QAbstractSpinBox*>(widget))
        return widget;
    return nullptr;
}

class WheelGuardFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::Wheel && type != QEvent::Polish)
            return false;
        QWidget* field = GuardedField(watched);
        if (!field)
            return false;
        // The wheel gives no focus: a click or Tab does.
        if (field->focusPolicy() == Qt::WheelFocus)
            field->setFocusPolicy(Qt::StrongFocus);
        if (type == QEvent::Polish)
            return false;
        if (field->hasFocus())
            return false;
        // Not taken here: the wheel goes on to the parent, which scrolls.
        event->ignore();
        return true;
    }
};

}  // namespace

void GuardWheelOnUnfocusedFields() {
    // Owned by the application: gone with it, and made again for a new one.
    static QPointer<QObject> installed;
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || installed)
        return;
    installed = new WheelGuardFilter(application);
    application->installEventFilter(installed);
}

}  // namespace gui
