#pragma once
// The window-layout store: where the resizable windows stood, the widths and order of their list
// columns, and a few options of the archive browsing windows, kept between runs in one INI-format
// file, QuentoBackup.sv in the program home. A window keeps its placement in a section named after
// it ("BkMonitor") and a list's columns in one named after the window and the list
// ("BkMonitor_PrjList").
//
// Placement keys: "maximized" ("1"/"0") and "left", "top", "right", "bottom", the outer frame in
// global screen pixels with right and bottom just outside it (right - left is the frame's width).
// Column keys: "ColCount" and "Col_0", "Col_1", ... each "width;order", where order is the
// column shown at that display position.
//
// The main window creates the store at start-up (CreateAppSettings, then SetAppSettings), keeps it
// in memory for the whole run, and saves it at shutdown (CIniFile::Save, which replaces the file
// atomically): a crash loses the layout changes of that run, never the file. Every other window
// reaches it through GetAppSettings while it initialises and while it closes. Window thread only;
// the store has no lock. Every function here takes a null store as an empty one: nothing is
// written and nothing is found.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QPoint>
#include <QRect>
#include <QSize>

class CIniFile;
class QAbstractItemView;
class QHeaderView;
class QWidget;

namespace gui {

inline constexpr const char* kAppSettingsFileName = "QuentoBackup.sv";

// The store's file: the program home + "/QuentoBackup.sv".
std::string GetAppSettingsPath();
// A store loaded from that file; a missing or unreadable file gives an empty store (every window
// then opens at its defaults), and the next save writes it.
std::unique_ptr<CIniFile> CreateAppSettings();

// The store of the program's main window; null while there is none. The main window sets it after
// creating the store and clears it before freeing it.
void SetAppSettings(CIniFile* store);
CIniFile* GetAppSettings();

// Writes "maximized" and, when the window is not maximised or `always` is set, its frame
// rectangle. A maximised window saved without `always` keeps the rectangle stored before, the one
// it goes back to when it is un-maximised.
void SaveWindowPlacement(const QWidget* window, CIniFile* store, std::string_view section, bool always = false);

// False, with nothing changed, when the section has no "maximized" key. Otherwise sets the flag
// (when asked for) and reads each side of the rectangle, a missing side keeping the rectangle's
// value, and returns true.
bool LoadWindowPlacement(QRect& rect, CIniFile* store, std::string_view section, bool* maximized = nullptr);

// Applies a stored placement to a top-level window and returns true; a window stored maximised
// comes back maximised over the stored rectangle, which it takes again when un-maximised. With
// `keepOnScreen`, a stored top-left corner that lies on no screen of this session, or closer than
// 10 pixels to a screen's right or bottom edge, moves to the default position or, without one, to
// (10, 10) on the primary screen, while the bottom-right corner stays where it was stored: a window
// left on a screen that is gone comes back on a visible one. The window is then moved, and shrunk
// where it is larger, to lie whole in the work area of its screen (a placement saved on a larger
// screen keeps its buttons within reach). Without a stored placement, applies the
// default position and size (either may be missing) and returns false.
bool RestoreWindowPlacement(QWidget* window, CIniFile* store, std::string_view section,
                            std::optional<QPoint> defaultPosition = std::nullopt,
                            std::optional<QSize> defaultSize = std::nullopt, bool keepOnScreen = true);

// Gives a dialog about to be shown its size (its contents' size, at least wide enough for its
// title) and centres its frame on the owner's frame, or on the primary screen when there is no
// owner or it is hidden or minimised; the frame stays within the screen's free area.
void PlaceDialog(QWidget* dialog, const QWidget* owner);

// Moves a top-level window about to be shown, placed where a shown window of the program is (the
// browser it was opened from, of its size; a viewer opened before from the same stored place), a
// title bar's height down and right, or in another direction where that would leave the screen, so
// that both are seen. A placement of this module still waiting for the window's frame keeps the
// step: once the window manager has framed the window, it is placed and stepped aside again.
void StepAsideFromShownWindows(QWidget* window);

// The window a new top-level window is opened from, to place it over: its parent when shown, else
// the active window (a window whose parent is the program's hidden main window, or none, is opened
// from the window the person works in); null when there is none (opened from the tray).
const QWidget* OpenerOf(const QWidget* window);

// The column header of a list (a tree or table view); null for a list without one.
QHeaderView* HeaderOf(const QAbstractItemView* list);

// Writes the column keys of a list with a header (a tree or table view); nothing for a list
// without one.
void SaveListColumns(const QAbstractItemView* list, CIniFile* store, std::string_view section);

// False when the section has no "ColCount" key. Otherwise applies to the first columns (at most as
// many as the list has now) each stored width of 0 or more, and the stored display order when it
// names each of those columns once; a Col_ key that is missing keeps that column as it is. True,
// also for a list without a header.
bool LoadListColumns(QAbstractItemView* list, CIniFile* store, std::string_view section);

}  // namespace gui
