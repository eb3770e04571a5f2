#pragma once
// Which top-level widgets are windows a person has open: the program is idle only when none is,
// apart from those it names. A tray icon on X11 is a top-level widget of its own (a small window the
// tray host embeds, which the window manager never sees), and menus and tool tips are pop-ups: none
// of them is a window a person opened or would lose by the program's end.

class QWidget;

namespace gui {

// True for a shown window or dialog that the window manager manages.
bool IsWindowAPersonHasOpen(const QWidget* window);

}  // namespace gui
