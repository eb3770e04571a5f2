#pragma once
// A page of the configuration sheet: it edits the sheet's copy of the configuration and takes its
// controls into the copy when the sheet is confirmed. Window thread only.

#include <QWidget>

#include "platform/core/Error.h"

class CConfigPage : public QWidget {
public:
    using QWidget::QWidget;

    // Checks what the controls hold without taking or doing anything. False, after telling the
    // user why, when a value cannot be used: the sheet then stays open on this page. The sheet asks
    // every page before any page takes its values or acts.
    virtual bool CheckValues() { return true; }
    // Takes the controls into the copy (and acts, for the pages that act at once). False, after
    // telling the user why, when a value cannot be used: the sheet then stays open on this page.
    virtual bool OnOK() { return true; }
    // Puts back what OnOK wrote to disk, for a store that failed after it: the sheet stays open, and
    // nothing of the OK may stay written. The page then holds what was typed, to be written by the
    // next OK. A failure's text says what stayed written.
    virtual platform::Status UndoOK() { return {}; }
};
