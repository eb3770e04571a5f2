/*
 * Shows a fixed error count and offers to open the log. The count and the callback are set once at
 * construction, so a new count needs a new dialog. All three buttons end in reject, so the
 * dialog's result does not tell the answers apart: only the callback, run by OnYes, does.
 */
#include "shell/CZkBkErrorWarnDlg.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include "gui/widgets/ControlId.h"

CZkBkErrorWarnDlg::CZkBkErrorWarnDlg(int errorCount, std::function<void()> openLog, QWidget* parent)
    : QDialog(parent), m_nErrorCount(errorCount), m_openLog(std::move(openLog)) {
    setWindowTitle(QStringLiteral("Corvane - Advertencia de Error"));
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    gui::SetControlId(icon, 1162);
    m_stcText = new QLabel(CountText(), this);
    gui::SetControlId(m_stcText, 1163);
    auto* question = new QLabel(QStringLiteral("Abrir log file?"), this);
    m_btnYes = new QPushButton(QStringLiteral("Si"), this);
    // Enter answers yes unless another button has the focus; Escape rejects, as Cancelar does.
    m_btnYes->setDefault(true);
    gui::SetControlId(m_btnYes, 6);
    m_btnCancel = new QPushButton(QStringLiteral("Cancelar"), this);
    gui::SetControlId(m_btnCancel, 2);
    m_btnNo = new QPushButton(QStringLiteral("No"), this);
    gui::SetControlId(m_btnNo, 7);
    connect(m_btnYes, &QPushButton::clicked, this, &CZkBkErrorWarnDlg::OnYes);
    connect(m_btnNo, &QPushButton::clicked, this, &CZkBkErrorWarnDlg::OnNo);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // The texts stand beside the icon and the buttons keep their size, centred below them.
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    // The icon spans both text rows, so the count and the question stand together beside it.
    grid->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(m_stcText, 0, 1);
    grid->addWidget(question, 1, 1);
    grid->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    // This stretch and the one after the last button share the spare width equally, which centres
    // the buttons.
    buttons->addStretch();
    buttons->addWidget(m_btnYes);
    buttons->addWidget(m_btnNo);
    buttons->addWidget(m_btnCancel);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
}

QString CZkBkErrorWarnDlg::CountText() const {
    return QString::asprintf("Warning! %d error(s) occured!", m_nErrorCount);
}

// The callback runs while the warning is still open; the dialog is hidden only after it returns.
void CZkBkErrorWarnDlg::OnYes() {
    if (m_openLog)
        m_openLog();
    reject();
}

void CZkBkErrorWarnDlg::OnNo() { reject(); }
