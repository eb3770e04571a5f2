#include "shell/LogView.h"

#include <algorithm>
#include <utility>

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include "gui/widgets/CImageButtonWithStyle.h"
#include "gui/widgets/ControlId.h"
#include "gui/widgets/CutCellTips.h"
#include "gui/widgets/HelpPages.h"
#include "gui/widgets/WindowLayout.h"
#include "common/PathText.h"
#include "shell/CZkLogSelectDlg.h"
#include "shell/LogMsgModel.h"
#include "shell/ProgramIcon.h"
#include "shell/logview/CZkLogViewThread.h"

namespace {

constexpr const char* kPlacementSection = "BkLogView";
constexpr const char* kColumnsSection = "BkLogView_LstMsg";

}  // namespace

LogView::LogView(ProjectNames projectNames, std::function<void()> closed, QWidget* parent)
    : QDialog(parent), m_projectNames(std::move(projectNames)), m_closed(std::move(closed)),
      m_selection(CZkLogSelection::Defaults(platform::Time::Now())) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("LogView"));
    setWindowIcon(shell::ProgramIcon());
    setSizeGripEnabled(true);
    setMinimumSize(kMinWidth, kMinHeight);

    m_btnSearch = new CImageButtonWithStyle(QStringLiteral("Buscar Mensajes"), this);
    m_btnSearch->SetImage(QIcon::fromTheme(QStringLiteral("edit-find"), style()->standardIcon(QStyle::SP_FileDialogContentsView)));
    m_btnSearch->setAutoDefault(false);
    gui::SetControlId(m_btnSearch, 1164);
    m_toolTips.SetToolText(1164, "Select messages by condition\nSelect messages");
    m_stcStatus = new QLabel(QStringLiteral("Se encontró 0 mensaje(s)"), this);
    m_stcStatus->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("Searching | Found 0000000 message(s)")));
    gui::SetControlId(m_stcStatus, 1168);
    m_edtSummary = new QLineEdit(this);
    m_edtSummary->setReadOnly(true);
    gui::SetControlId(m_edtSummary, 1169);
    m_btnClose = new QPushButton(QStringLiteral("&Cerrar"), this);
    m_btnClose->setAutoDefault(false);
    gui::SetControlId(m_btnClose, 2);
    auto* separator = new QFrame(this);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    gui::SetControlId(separator, 1165);

    m_model = new LogMsgModel(this);
    // A table rather than a tree: a tree lays every row out again whenever rows are added, which
    // made taking a million rows in grow with the square of their number.
    m_list = new QTableView(this);
    m_list->setModel(m_model);
    m_list->setShowGrid(false);
    m_list->setWordWrap(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setIconSize(QSize(16, 16));
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    QHeaderView* rows = m_list->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);  // every row one line high, never measured
    rows->setDefaultSectionSize(std::max(fontMetrics().height(), 16) + 4);
    QHeaderView* columns = m_list->horizontalHeader();
    columns->setSectionsClickable(false);
    columns->setHighlightSections(false);
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    columns->setStretchLastSection(true);
    m_list->setColumnWidth(LogMsgModel::kTime, 148);
    m_list->setColumnWidth(LogMsgModel::kSource, 130);
    m_list->setColumnWidth(LogMsgModel::kDescription, 300);
    gui::SetControlId(m_list, 1167);
    gui::ShowCutCellsInToolTips(m_list);

    connect(m_btnSearch, &QPushButton::clicked, this, [this] { StartSearch(true); });
    connect(m_btnClose, &QPushButton::clicked, this, &LogView::close);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(7, 7, 10, 5);
    top->addWidget(m_btnSearch);
    top->addWidget(m_stcStatus, 1);
    top->addSpacing(10);
    top->addWidget(m_btnClose);
    top->addWidget(gui::AddWindowHelp(this, gui::kHelpLogViewer));
    // The summary names the period and every condition: it takes a row of its own, the window's
    // whole width, so that the search's status beside the buttons never cuts it.
    auto* summary = new QHBoxLayout;
    summary->setContentsMargins(7, 0, 10, 5);
    summary->addWidget(m_edtSummary, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addLayout(top);
    layout->addLayout(summary);
    layout->addWidget(separator);
    layout->addWidget(m_list, 1);

    PlaceAtStart();
    m_list->setFocus();

    m_thread = std::make_unique<platform::FinalThread<CZkLogViewThread>>(std::make_shared<QueuedLogSink>(m_model, m_stcStatus));
    if (m_thread->Create())
        m_thread->Resume();
}

LogView::~LogView() {
    m_thread->Quit();
    m_thread.reset();
}

// A stored placement, with the columns, or else 600 x 400 centred over the window the viewer is
// opened from (the monitor, a result window), or on the screen when it is opened from the tray.
void LogView::PlaceAtStart() {
    if (gui::RestoreWindowPlacement(this, gui::GetAppSettings(), kPlacementSection)) {
        gui::LoadListColumns(m_list, gui::GetAppSettings(), kColumnsSection);
        return;
    }
    resize(600, 400);
    gui::PlaceDialog(this, gui::OpenerOf(this));
}

QPushButton* LogView::SearchButton() const { return m_btnSearch; }

bool LogView::IsSearchIdle() const { return m_thread->IsIdle(); }

void LogView::SetLogFile(const std::string& path, const platform::Time* start, platform::HeldFolder folder) {
    m_strLogFile = path;
    m_logFolder = std::move(folder);
    setWindowTitle(QStringLiteral("LogView <%1>").arg(QString::fromStdString(common::GetFileNameExt(path))));
    m_selection.ResetForLog(start, platform::Time::Now());
    StartSearch(false);
}

void LogView::StartSearch(bool ask) {
    if (!ask) {
        RunSearch(false);
        return;
    }
    if (m_selectDlg)
        return;
    // Opened without a loop of its own: the viewer keeps working and can close under it.
    m_selectDlg = new CZkLogSelectDlg(m_selection, m_projectNames ? m_projectNames() : std::vector<std::string>(), this);
    m_selectDlg->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_selectDlg, &QDialog::finished, this, [this, dialog = m_selectDlg](int result) {
        m_selectDlg = nullptr;
        if (result != QDialog::Accepted)
            return;
        m_selection = dialog->Selection();
        RunSearch(true);
    });
    gui::PlaceDialog(m_selectDlg, this);
    m_selectDlg->open();
}

void LogView::RunSearch(bool asked) {
    CZkLogFilter filter = MakeLogFilter(m_selection, asked, platform::Time::Now(), m_strLogFile);
    filter.m_logFolder = m_logFolder;
    m_edtSummary->setText(QString::fromStdString(LogFilterSummary(filter)));
    m_edtSummary->setCursorPosition(0);  // a summary wider than the box shows its start
    m_list->setFocus();
    // The running search stops at its next block and the new one follows it; the window never waits.
    m_thread->StopSearch(0);
    m_thread->PostSearch(std::move(filter));
}

bool LogView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip && m_toolTips.OnNeedText(this, static_cast<QHelpEvent*>(event)))
        return true;
    return QDialog::event(event);
}

void LogView::closeEvent(QCloseEvent* event) {
    if (!isMinimized()) {
        gui::SaveWindowPlacement(this, gui::GetAppSettings(), kPlacementSection);
        gui::SaveListColumns(m_list, gui::GetAppSettings(), kColumnsSection);
    }
    m_thread->StopSearch(0);
    if (m_closed)
        m_closed();
    event->accept();
}

// Escape closes the viewer like its Close button.
void LogView::reject() { close(); }
