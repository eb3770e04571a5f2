#pragma once
// The result-message window: the title and text of one backup run's result, with "Ver Backup Log"
// (hands the result back to the main window, which opens the backup log at its time) and "Cerrar".
// Each result gets its own window; the window deletes itself when it closes. The constructor takes
// the result it shows. Window thread only.

#include <functional>
#include <memory>
#include <string>

#include <QDialog>

#include "engine/notices/CBkResultMsgItem.h"
#include "platform/core/Time.h"

class QLabel;
class QPushButton;

class CZkBkResultMsg : public QDialog {
    Q_OBJECT
public:
    // Receives the record of "Ver Backup Log"; it owns it from then on.
    using ViewLog = std::function<void(std::unique_ptr<CBkResultMsgItem>)>;

    // Shows `title` and `text`; "Ver Backup Log" hands the result with `time` to `viewLog`.
    CZkBkResultMsg(std::string title, std::string text, platform::Time time, ViewLog viewLog,
                   QWidget* parent = nullptr);

    const std::string& Title() const { return m_title; }
    const std::string& Text() const { return m_text; }
    const platform::Time& ResultTime() const { return m_time; }

    QPushButton* ViewLogButton() const { return m_btnOk; }
    QPushButton* CloseButton() const { return m_btnClose; }
    QLabel* MessageLabel() const { return m_stcMessage; }

public slots:
    void accept() override;  // "Ver Backup Log", Enter
    void reject() override;  // "Cerrar", Escape

private:
    const std::string m_title;
    const std::string m_text;
    const platform::Time m_time;
    const ViewLog m_viewLog;
    QPushButton* m_btnOk;
    QLabel* m_stcMessage;
    QPushButton* m_btnClose;
};

// Creates and shows a result window owned by `parent`; a null time shows as the empty time. It opens
// centred on `centreOn` when that window is shown (the monitor), else on the screen.
CZkBkResultMsg* ShowResultMessage(std::string title, std::string text, const platform::Time* time, QWidget* parent,
                                  CZkBkResultMsg::ViewLog viewLog, QWidget* centreOn = nullptr);
