/*
 * Keeps the id as a dynamic property; an object never given one yields an invalid variant, which
 * toInt reads as 0.
 */
#include "gui/widgets/ControlId.h"

#include <QObject>
#include <QVariant>

namespace gui {

namespace {
constexpr const char* kIdProperty = "qbControlId";
}

void SetControlId(QObject* object, int id) {
    if (object)
        object->setProperty(kIdProperty, id);
}

int GetControlId(const QObject* object) {
    return object ? object->property(kIdProperty).toInt() : 0;
}

}  // namespace gui
