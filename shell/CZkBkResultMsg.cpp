#include "shell/CZkBkResultMsg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

#include "gui/widgets/ControlId.h"
#include "gui/widgets/WindowLayout.h"

namespace {

// The notices write their values as "Label:<tab>value" lines: such lines become the rows of a table,
// so that the values line up whatever the labels' widths; the other lines make paragraphs, one for
// each run of lines between empty ones (a long line the notice broke at words stays together). A
// text without tabs is shown as it stands.
QString MessageMarkup(const QString& text) {
    if (!text.contains(QLatin1Char('\t')))
        return text;
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QString html;
    bool inTable = false;
    QString paragraph;
    const auto endParagraph = [&] {
        if (!paragraph.isEmpty())
            html += QStringLiteral("<p style=\"margin-bottom: 8px\">") + paragraph + QStringLiteral("</p>");
        paragraph.clear();
    };
    for (const QString& line : lines.split(QLatin1Char('\n'))) {
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        if (tab >= 0) {
            endParagraph();
            if (!inTable)
                html += QStringLiteral("<table cellspacing=\"0\" cellpadding=\"1\">");
            inTable = true;
            html += QStringLiteral("<tr><td style=\"padding-right: 12px\">") + line.left(tab).toHtmlEscaped() +
                    QStringLiteral("</td><td>") + line.mid(tab + 1).trimmed().toHtmlEscaped() +
                    QStringLiteral("</td></tr>");
            continue;
        }
        if (inTable)
            html += QStringLiteral("</table>");
        inTable = false;
        if (line.isEmpty()) {
            endParagraph();
            continue;
        }
        paragraph += (paragraph.isEmpty() ? QString() : QStringLiteral("<br>")) + line.toHtmlEscaped();
    }
    endParagraph();
    if (inTable)
        html += QStringLiteral("</table>");
    return html;
}

// The width of the text's widest line that is no table row: the notice broke its lines at words to
// fit its width, so a label this wide adds no breaks of its own. At most most of the screen's width.
int WidestLine(const QString& text, const QFontMetrics& metrics, const QWidget& window) {
    int widest = 0;
    for (const QString& line : QString(text).replace(QLatin1Char('\r'), QLatin1Char('\n')).split(QLatin1Char('\n'))) {
        if (!line.contains(QLatin1Char('\t')))
            widest = std::max(widest, metrics.horizontalAdvance(line));
    }
    const QScreen* screen = window.screen();
    return screen ? std::min(widest, screen->availableGeometry().width() * 3 / 4) : widest;
}

}  // namespace

CZkBkResultMsg::CZkBkResultMsg(std::string title, std::string text, platform::Time time, ViewLog viewLog,
                               QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_title(std::move(title)),
      m_text(std::move(text)),
      m_time(time),
      m_viewLog(std::move(viewLog)) {
    setWindowTitle(QString::fromStdString(m_title));
    setAttribute(Qt::WA_DeleteOnClose);
    const QString message = QString::fromStdString(m_text);
    m_stcMessage = new QLabel(this);
    m_stcMessage->setTextFormat(message.contains(QLatin1Char('\t')) ? Qt::RichText : Qt::PlainText);
    m_stcMessage->setText(MessageMarkup(message));
    m_stcMessage->setWordWrap(true);
    m_stcMessage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // a pixel to spare for the rounding of the rich text's layout
    m_stcMessage->setMinimumSize(std::max(400, WidestLine(message, m_stcMessage->fontMetrics(), *this) + 1), 160);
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
    // A run that names many files makes a long text: it scrolls, the window stays on the screen.
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(m_stcMessage);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMinimumWidth(m_stcMessage->minimumWidth() + scroll->verticalScrollBar()->sizeHint().width());
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scroll, 1);
    layout->addLayout(buttons);
}


void CZkBkResultMsg::accept() {
    if (m_viewLog)
        m_viewLog(std::make_unique<CBkResultMsgItem>(CBkResultMsgItem{m_title, m_text, m_time}));
    QDialog::accept();
}

void CZkBkResultMsg::reject() { QDialog::reject(); }

CZkBkResultMsg* ShowResultMessage(std::string title, std::string text, const platform::Time* time, QWidget* parent,
                                  CZkBkResultMsg::ViewLog viewLog, QWidget* centreOn) {
    auto* window = new CZkBkResultMsg(std::move(title), std::move(text), time ? *time : platform::Time::Empty(),
                                      std::move(viewLog), parent);
    gui::PlaceDialog(window, centreOn && centreOn->isVisible() ? centreOn : nullptr);
    if (!window->isVisible()) {
        if (window->isMinimized())
            window->showNormal();
        window->show();
    }
    window->activateWindow();
    window->raise();
    return window;
}
