#pragma once
// "LogView: Seleccionar Mensajes": which lines the log viewer shows. Four time modes (every message,
// between two dates, the last months, the last days), one project or all, and the three types.
// Complete after its constructor; the viewer reads Selection() after the person pressed OK, which
// refuses a choice without any type. Window thread only.

#include <string>
#include <vector>

#include <QDialog>

#include "shell/logview/CZkLogFilter.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QRadioButton;
class QSpinBox;

class CZkLogSelectDlg : public QDialog {
    Q_OBJECT
public:
    CZkLogSelectDlg(const CZkLogSelection& selection, const std::vector<std::string>& projectNames, QWidget* owner);

    CZkLogSelection Selection() const;

    QRadioButton* ModeButton(LogTimeMode mode) const { return m_modes[static_cast<int>(mode)]; }
    QDateEdit* FromDate() const { return m_from; }
    QDateEdit* ToDate() const { return m_to; }
    QSpinBox* Months() const { return m_months; }
    QSpinBox* Days() const { return m_days; }
    QComboBox* Project() const { return m_project; }
    QCheckBox* GeneralCheck() const { return m_general; }
    QCheckBox* ErrorCheck() const { return m_error; }
    QCheckBox* WarningCheck() const { return m_warning; }

    void accept() override;

private:
    void EnableControls(LogTimeMode mode);

    CZkLogSelection m_base;  // times of day the pickers do not show
    QRadioButton* m_modes[4];
    QDateEdit* m_from;
    QDateEdit* m_to;
    QSpinBox* m_months;
    QSpinBox* m_days;
    QComboBox* m_project;
    QCheckBox* m_general;
    QCheckBox* m_error;
    QCheckBox* m_warning;
};
