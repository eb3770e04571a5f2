#pragma once
// A page of the configuration sheet: it edits the sheet's copy of the configuration and takes its
// controls into the copy when the sheet is confirmed. Window thread only.

#include <QWidget>

class CConfigPage : public QWidget {
public:
    using QWidget::QWidget;

    // Takes the controls into the copy (and acts, for the pages that act at once). False, after
    // telling the user why, when a value cannot be used: the sheet then stays open on this page.
    virtual bool OnOK() { return true; }
};
