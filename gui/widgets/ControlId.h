#pragma once
// Control and command ids on Qt objects. The windows keep the numbers their dialogs and menus give
// each control and command: tooltips, string resources and menu icons are looked up by them. Qt has
// no such number, so it rides on the object as a property.

class QObject;

namespace gui {

// Gives a widget (a control) or an action (a menu command) its id.
void SetControlId(QObject* object, int id);
// The id given with SetControlId; 0 when the object has none (or is null).
int GetControlId(const QObject* object);

// The control with its id given, for building a window in one expression.
template <class Control>
Control* WithId(Control* control, int id) {
    SetControlId(control, id);
    return control;
}

}  // namespace gui
