#include "shell/CZkBkResultMsg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/widgets/ControlId.h"

CZkBkResultMsg::CZkBkResultMsg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setWindowTitle(QString::fromUtf8("Mensaje de Resultado"));
    setAttribute(Qt::WA_DeleteOnClose);
    m_stcMessage = new QLabel(QStringLiteral("Message Text"), this);
    m_stcMessage->setWordWrap(true);
    m_stcMessage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_stcMessage->setMinimumSize(400, 160);
    m_stcMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);
    gui::SetControlId(m_stcMessage, 1402);
    m_btnOk = new QPushButton(QStringLiteral("Ver Backup Log"), this);
    m_btnOk->setDefault(true);
    gui::SetControlId(m_btnOk, 1);
    m_btnClose = new QPushButton(QStringLiteral("Cerrar"), this);
    gui::SetControlId(m_btnClose, 2);
    connect(m_btnOk, &QPushButton::clicked, this, &CZkBkResultMsg::accept);
    connect(m_btnClose, &QPushButton::clicked, this, &CZkBkResultMsg::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnOk);
    buttons->addWidget(m_btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_stcMessage, 1);
    layout->addLayout(buttons);
}

void CZkBkResultMsg::OnInitDialog() {
    setWindowTitle(QString::fromStdString(m_title));
    m_stcMessage->setText(QString::fromStdString(m_text));
}

void CZkBkResultMsg::accept() {
    if (m_viewLog)
        m_viewLog(std::make_unique<CBkResultMsgItem>(CBkResultMsgItem{m_title, m_text, m_time}));
    QDialog::accept();
}

void CZkBkResultMsg::reject() { QDialog::reject(); }

CZkBkResultMsg* ShowResultMessage(std::string title, std::string text, const platform::Time* time, QWidget* parent,
                                  CZkBkResultMsg::ViewLog viewLog) {
    auto* window = new CZkBkResultMsg(parent);
    window->m_title = std::move(title);
    window->m_text = std::move(text);
    window->m_time = time ? *time : platform::Time::Empty();
    window->m_viewLog = std::move(viewLog);
    window->OnInitDialog();
    if (!window->isVisible()) {
        if (window->isMinimized())
            window->showNormal();
        window->show();
    }
    window->activateWindow();
    window->raise();
    return window;
}
