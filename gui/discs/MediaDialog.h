#pragma once
// What the three media windows (burn, erase, clear) have in common: a result for the run that
// waits for them, a stop for when the run stops waiting, and the closing message. Window thread only.

#include <QDialog>
#include <QMessageBox>

#include <string>

class MediaDialog : public QDialog {
    Q_OBJECT
public:
    explicit MediaDialog(QWidget* parent = nullptr);

    // The window's result: 6 done, -1 failed, -2 cancelled, -3 ended before the work started.
    virtual int Result() const = 0;
    // The explanation of a failure for the run's log (the burn's only).
    virtual std::string ErrorText() const { return {}; }
    // The run has stopped waiting: stop what can be stopped and end.
    virtual void StopFromRun() = 0;

protected:
    // A closing message owned by this window; it waits for its OK unless `leaveOpen`, when it stays
    // on the screen by itself and the window goes on at once.
    void ShowClosingMessage(const QString& text, const QString& caption, bool failed, bool leaveOpen = false);
};
