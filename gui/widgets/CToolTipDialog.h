#pragma once
// A dialog whose controls show as tooltip the tip part of the string resource of their id (see
// CToolTipMap for ids, texts and the 79-character cut). A control with a tooltip of its own keeps
// it; a control without an id or a resource shows none. Window thread only.

#include <QDialog>

class QHelpEvent;

class CToolTipDialog : public QDialog {
    Q_OBJECT
public:
    explicit CToolTipDialog(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

    // Shows the tip for the control under the pointer; false when its id has no string resource.
    bool OnToolTipNeedText(QHelpEvent* event);

protected:
    bool event(QEvent* event) override;
};
