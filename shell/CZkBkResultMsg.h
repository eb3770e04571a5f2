#pragma once
// The result-message window: the title and text of one backup run's result, with "Ver Backup Log"
// (hands the result back to the main window, which opens the backup log at its time) and "Cerrar".
// Each result gets its own window; the window deletes itself when it closes. Window thread only.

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

    explicit CZkBkResultMsg(QWidget* parent = nullptr);

    std::string m_title = "Result message - NONE";
    std::string m_text = "None";
    platform::Time m_time = platform::Time::Empty();
    ViewLog m_viewLog;

    // Puts the title and the text into the window (the window's initialisation).
    void OnInitDialog();

    QPushButton* ViewLogButton() const { return m_btnOk; }
    QPushButton* CloseButton() const { return m_btnClose; }
    QLabel* MessageLabel() const { return m_stcMessage; }

public slots:
    void accept() override;  // "Ver Backup Log", Enter
    void reject() override;  // "Cerrar", Escape

private:
    QPushButton* m_btnOk;
    QLabel* m_stcMessage;
    QPushButton* m_btnClose;
};

// Creates and shows a result window owned by `parent`; a null time shows as the empty time. It opens
// centred on `centreOn` when that window is shown (the monitor), else on the screen.
CZkBkResultMsg* ShowResultMessage(std::string title, std::string text, const platform::Time* time, QWidget* parent,
                                  CZkBkResultMsg::ViewLog viewLog, QWidget* centreOn = nullptr);
