#pragma once
// The page of the editor's project node: the project's description (shown above the tree as it is
// typed), its backup type, its schedule with the switch that enables it, its password, its
// default file options and its target (two sub-pages). It edits the editor's project; the password
// is stored in it as soon as the password dialog closes with OK, the rest when the page is saved.
// A save that a sub-page refuses takes nothing: the page stays and the project keeps what it had.
// Window thread only.

#include "gui/widgets/CPropBkShape.h"

class CBkProject;
class CBkProjectDlg;
class CBkScheduleItem;
class CPropBkOptions;
class CPropBkTarget;
class QBoxLayout;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;

class CPropBkProject : public CPropBkShape {
    Q_OBJECT
public:
    enum Control {
        kBackupType = 1030,
        kSchedule = 1095,
        kDescription = 1089,
        kScheduleEnable = 1123,
        kAdd = 1099,
        kEdit = 1098,
        kDelete = 1097,
        kPassword = 1100,
        kActions = 1137,
        kScheduleGroup = 1286,
        kOptionsGroup = 1313,
        kTargetGroup = 1303,
    };

    CPropBkProject(CBkProjectDlg& editor, QWidget* parent);
    ~CPropBkProject() override;

    bool SaveData(bool save) override;

    // The schedule commands (buttons, keys and double click on the list).
    void OnAddSchedule();
    void OnEditSchedule();
    void OnDeleteSchedule();
    void OnPassword();
    void OnActions();

    QTreeWidget* ScheduleList() const { return m_schedule; }

    // The size the page needs with the file options and the target side by side; narrower, they
    // stand one above the other (and the page is as wide as the wider of them).
    QSize SideBySideSize() const;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CBkProject& Project() const;
    void FillScheduleList();
    void ShowScheduleRow(int index);
    void SelectScheduleRow(int index);
    // The selected row, which is the schedule index; -1 without one.
    int SelectedScheduleRow() const;
    void FollowScheduleEnable();
    int CurrentBackupType() const;
    int LowerSpacing() const;
    // The page's width around `content`, the width of its lower part: no less than the rows above.
    int WidthAround(int content) const;

    CBkProjectDlg& m_editor;
    QLineEdit* m_description;
    QComboBox* m_backupType;
    QCheckBox* m_scheduleEnable;
    QTreeWidget* m_schedule;
    QPushButton* m_add;
    QPushButton* m_edit;
    QPushButton* m_delete;
    QPushButton* m_password;
    QPushButton* m_actions;
    QGridLayout* m_top;
    QGroupBox* m_scheduleGroup;
    QBoxLayout* m_lower;
    QGroupBox* m_optionsGroup;
    QGroupBox* m_targetGroup;
    CPropBkOptions* m_options = nullptr;
    CPropBkTarget* m_target = nullptr;
    int m_shownBackupType = 0;  // the type the list's second column names
};
