#pragma once
// The error warning: "Warning! %d error(s) occured!" and the question whether to open the backup log.
// The constructor takes the count it shows and what "Si" asks for. One window at most: the main
// window makes a new one for each warning in place of the last and deletes it at shutdown. Closing
// only hides it. Window thread only.

#include <functional>

#include <QDialog>

class QLabel;
class QPushButton;

class CZkBkErrorWarnDlg : public QDialog {
    Q_OBJECT
public:
    // `openLog` is what "Si" asks of the main window: the backup log from the first counted error.
    CZkBkErrorWarnDlg(int errorCount, std::function<void()> openLog, QWidget* parent = nullptr);

    int ErrorCount() const { return m_nErrorCount; }
    QString CountText() const;

    QPushButton* YesButton() const { return m_btnYes; }
    QPushButton* NoButton() const { return m_btnNo; }
    QPushButton* CancelButton() const { return m_btnCancel; }

private:
    void OnYes();
    void OnNo();

    const int m_nErrorCount;
    const std::function<void()> m_openLog;

    QLabel* m_stcText;
    QPushButton* m_btnYes;
    QPushButton* m_btnCancel;
    QPushButton* m_btnNo;
};
