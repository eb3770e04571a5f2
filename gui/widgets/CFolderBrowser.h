#pragma once
// The folder picker the dialogs share: the desktop's own folder dialog where a portal or the
// platform theme offers one, else Qt's. Window thread only.

#include <string>

class QWidget;

class CFolderBrowser {
public:
    enum Result {
        kChosen = 0,            // `folder` holds the chosen folder with a trailing '/'
        kCancelled = 1,
        kNoFileSystemPath = 2,  // the dialog chose something that is not a local folder
    };

    CFolderBrowser() = default;
    virtual ~CFolderBrowser() = default;

    // Opens at `folder` when it is a folder (else at the user's home), runs the dialog modally over
    // `owner` and returns a Result.
    // `folder` changes only when a folder was chosen.
    int Browse(QWidget* owner);

    std::string folder;  // in: where the dialog starts; out: the chosen folder
    std::string title;   // shown as the dialog's caption
};
