#pragma once
// A tab control that hosts one page (a child dialog or any widget) per tab. Only the current page
// is shown and enabled; the page left behind is hidden and disabled. Ctrl+Tab and Ctrl+Page Down go
// to the next tab, Ctrl+Shift+Tab and Ctrl+Page Up to the previous one, wrapping at both ends, with
// the focus on the tab row; the keys work wherever the focus is inside the control and are used
// up even when there is no page. Hiding or disabling the control takes its pages along. Window
// thread only.

#include <QPointer>
#include <QTabWidget>

class CTabPageCtrl : public QTabWidget {
    Q_OBJECT
public:
    explicit CTabPageCtrl(QWidget* parent = nullptr);

    // Appends a page under `label`, framed by the control below the tab row. The control becomes
    // the page's parent, so the page is deleted with the dialog that holds the control. Returns the
    // page's index; the first page added is the one shown.
    int AddPage(QWidget* page, const QString& label);

    // Shows page `index` (and selects its tab), enables it and gives it the focus; returns the
    // index. An index out of range hides and disables the current page, gives the focus to the tab
    // row and returns -1, the current index staying as it was.
    int SelectPage(int index);

private:
    void SwitchTo(int index);
    void StepPage(int direction);

    QPointer<QWidget> m_current;
};
