#pragma once
// The error warning: "Warning! %d error(s) occured!" and the question whether to open the backup log.
// One window at most; the main window creates it, shows it again for each warning and deletes it at
// shutdown. Closing only hides it. Window thread only.

#include <functional>

#include <QDialog>

class QLabel;
class QPushButton;

class CZkBkErrorWarnDlg : public QDialog {
    Q_OBJECT
public:
    explicit CZkBkErrorWarnDlg(QWidget* parent = nullptr);

    int m_nErrorCount = 0;
    // What "Si" asks of the main window: the backup log from the first counted error.
    std::function<void()> m_notify;

    void SetErrorCount();
    QString CountText() const;

    QPushButton* YesButton() const { return m_btnYes; }
    QPushButton* NoButton() const { return m_btnNo; }
    QPushButton* CancelButton() const { return m_btnCancel; }

private:
    void OnYes();
    void OnNo();

    QLabel* m_stcText;
    QPushButton* m_btnYes;
    QPushButton* m_btnCancel;
    QPushButton* m_btnNo;
};
