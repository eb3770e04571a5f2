#pragma once
// The log viewer: the lines of backup.log or config.log that pass the person's selection, oldest
// first, in the columns Time, Source and Description, while backups keep writing the log. At most
// one exists; the main window creates it, points it at a log with SetLogFile (again for every later
// request) and is told when it closes. The reading runs on the viewer's own search thread
// (CZkLogViewThread); its results arrive as queued calls into the list's model, so a large log opens
// at once and fills as it is read. Window thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QDialog>

#include "gui/widgets/CToolTipMap.h"
#include "platform/core/Thread.h"
#include "platform/core/Time.h"
#include "shell/logview/CZkLogFilter.h"

class CImageButtonWithStyle;
class CZkLogSelectDlg;
class CZkLogViewThread;
class LogMsgModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

class LogView : public QDialog {
    Q_OBJECT
public:
    using ProjectNames = std::function<std::vector<std::string>()>;

    // `projectNames` gives the projects the selection offers; `closed` runs when the viewer closes
    // (it deletes itself afterwards).
    LogView(ProjectNames projectNames, std::function<void()> closed, QWidget* parent = nullptr);
    ~LogView() override;

    // Shows this log: every type and project, from `start` to the end of today when given, else the
    // last 7 days; searches at once. `folder`, when held, is the folder the log lies in: the log is
    // read through it by its name there, never through the folder's path.
    void SetLogFile(const std::string& path, const platform::Time* start, platform::HeldFolder folder = {});
    // Searches again; `ask`: first the selection dialog, and only when it ends with OK.
    void StartSearch(bool ask);

    const std::string& LogFile() const { return m_strLogFile; }
    const CZkLogSelection& Selection() const { return m_selection; }
    bool IsSearchIdle() const;
    CZkLogSelectDlg* SelectDialog() const { return m_selectDlg; }
    LogMsgModel* Model() const { return m_model; }
    QTableView* List() const { return m_list; }
    QLabel* Status() const { return m_stcStatus; }
    QLineEdit* Summary() const { return m_edtSummary; }
    QPushButton* SearchButton() const;
    QPushButton* CloseButton() const { return m_btnClose; }

    static constexpr int kMinWidth = 380;
    static constexpr int kMinHeight = 200;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void RunSearch(bool asked);
    void PlaceAtStart();

    ProjectNames m_projectNames;
    std::function<void()> m_closed;
    std::string m_strLogFile;
    platform::HeldFolder m_logFolder;
    CZkLogSelection m_selection;
    CToolTipMap m_toolTips;
    CImageButtonWithStyle* m_btnSearch;
    QLabel* m_stcStatus;
    QLineEdit* m_edtSummary;
    QPushButton* m_btnClose;
    QTableView* m_list;
    LogMsgModel* m_model;
    CZkLogSelectDlg* m_selectDlg = nullptr;
    // Declared last: it goes first, so the search has ended before the model and the status go.
    std::unique_ptr<platform::FinalThread<CZkLogViewThread>> m_thread;
};
