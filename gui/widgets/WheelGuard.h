#pragma once
// Combo boxes and spin boxes take the mouse wheel only while they have the keyboard focus: a page
// scrolled with the wheel must not change the value that happens to pass under the pointer. An
// unfocused one hands the wheel on to what holds it (the page's scroll area), and the wheel never
// gives it the focus. Installed once for the whole program (the editor, the wizard and the
// settings call it; more calls change nothing). Window thread only.

namespace gui {

void GuardWheelOnUnfocusedFields();

}  // namespace gui
