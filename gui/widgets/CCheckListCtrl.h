#pragma once
// A list (one row per item, in columns) whose rows carry a tick box in their first column, and the
// interface through which it tells its owner that ticks changed.
//
// A row's check state: 0 no box, 1 box without tick, 2 ticked; Qt's Unchecked and Checked on column
// 0 of the row's item. A click on a row's box, or the space bar (on the first selected row),
// toggles it: 1 becomes 2, anything else becomes 1. The listener hears of every change made by
// CheckAll and ToggleItem, the click and the space bar included; ticks the program sets through the
// item itself (QTreeWidgetItem::setCheckState) are not reported. The list draws its rows through a
// delegate of its own; a column given another delegate has no clickable box. Window thread only.

#include <QTreeWidget>

class ICheckListListener {
public:
    virtual ~ICheckListListener() = default;
    // The list's ticks changed (or CheckAll ran).
    virtual void OnCheckChanged() {}
};

class CCheckListCtrl : public QTreeWidget {
    Q_OBJECT
public:
    static constexpr int kNoCheck = 0;
    static constexpr int kUnchecked = 1;
    static constexpr int kChecked = 2;
    static constexpr int kToggle = 0;  // the state argument that toggles

    explicit CCheckListCtrl(QWidget* parent = nullptr);

    // With the boxes off the rows show none (their states are kept), and clicks, the space bar,
    // CheckAll and ToggleItem change nothing. On by default.
    void SetCheckEnabled(bool on);
    bool IsCheckEnabled() const { return m_checksOn; }
    // Not owned; null for none.
    void SetChangeListener(ICheckListListener* listener) { m_listener = listener; }

    // The row's check state; 0 for -1 and for rows that do not exist.
    int GetCheckState(int row) const;
    // Sets every row to `state` (kUnchecked or kChecked) or toggles each (kToggle), then tells the
    // listener once, whether or not any row changed. True when at least one row was set; false at
    // once, telling nobody, while the boxes are off.
    bool CheckAll(int state);
    // Sets one row to `state` or toggles it. False, telling nobody, while the boxes are off, for row
    // -1 and for a state other than the three; otherwise tells the listener and returns whether the
    // row exists.
    bool ToggleItem(int row, int state = kToggle);
    // The number of ticked rows.
    int GetCheckedCount() const;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool SetRowState(int row, int state);
    void TellListener();

    bool m_checksOn = true;
    ICheckListListener* m_listener = nullptr;
};
