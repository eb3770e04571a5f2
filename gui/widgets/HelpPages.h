#pragma once
// The program's help: HTML pages installed beside the program (<prefix>/share/quentobackup/help, the
// build tree has the same layout) and opened in the desktop's browser through the desktop's opener
// (xdg-open), whose end tells whether a browser took the page. A window asks for the page of its
// help context; a context without a page of its own opens the index. Window thread only.

#include <QString>

#include <span>

class QPushButton;
class QWidget;

namespace gui {

// Help contexts: dialogs use 0x20000 plus their template number; the quick start has its own.
inline constexpr int kHelpIndex = 0;
inline constexpr int kHelpDialogBase = 0x20000;
inline constexpr int kHelpQuickStart = 0x21002;
inline constexpr int kHelpProjectEditor = kHelpDialogBase + 191;
inline constexpr int kHelpArchiveManager = kHelpDialogBase + 243;
inline constexpr int kHelpLogViewer = kHelpDialogBase + 240;
inline constexpr int kHelpRestore = kHelpDialogBase + 277;
inline constexpr int kHelpWizard = kHelpDialogBase + 323;
inline constexpr int kHelpZipViewer = kHelpDialogBase + 334;
inline constexpr int kHelpZipViewerFileInfo = kHelpDialogBase + 341;
inline constexpr int kHelpZipViewerArcInfo = kHelpDialogBase + 342;
inline constexpr int kHelpZipBrowser = kHelpDialogBase + 345;
inline constexpr int kHelpZipBrowserArcInfo = kHelpDialogBase + 347;
inline constexpr int kHelpZipBrowserFileInfo = kHelpDialogBase + 348;
// The configuration sheet has no template of its own (its pages have): a context of its own.
inline constexpr int kHelpSettings = 0x21003;

struct HelpPage {
    int context;
    const char* file;  // in the help folder
};

// Every context that has a page of its own, the index first.
std::span<const HelpPage> HelpPages();

// The file name of a context's page: its own, or the index's for a context without one.
QString HelpPageFile(int context);

// The installed help folder (with a trailing '/'): ../share/quentobackup/help from the program's
// folder, unless a test pointed it elsewhere with SetHelpFolder (empty: back to the installed one).
QString HelpFolder();
void SetHelpFolder(const QString& folder);

// Opens the page of a context in the desktop's browser, the index when the context's page is not
// there. Says nothing; false when no page (nor the index) is installed or there is no opener to
// start.
bool OpenHelpPage(int context);

// OpenHelpPage for a person who asked for help: when the help is not installed at all, a box over
// `owner` says so, the first time only in this run; when no browser can be started for an installed
// page (no opener, or the opener ends with a failure, as xdg-open does without a browser), a box says
// that every time, once the opener has ended. Returns what OpenHelpPage returned.
bool ShowHelp(int context, QWidget* owner);

// For the tests: the openers started and not yet done with. One still running when the program
// ends is left to go on (a browser it became outlives the program); a test waits for them first.
int OpenersRunning();

// The help of a window: F1 anywhere in `window` opens the page of `context`, and so does the
// "Ayuda" button returned (control id 9), which the window places among its buttons.
QPushButton* AddWindowHelp(QWidget* window, int context);

}  // namespace gui
