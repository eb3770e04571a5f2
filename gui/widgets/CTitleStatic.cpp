/*
 * Gathers a label's font settings in m_fontDescription, which starts as the application's font
 * underlined; the label takes them over only when RecreateFont runs. SetTextColor changes the
 * palette instead and needs no such call. A left-button release inside the label emits Clicked.
 */
#include "gui/widgets/CTitleStatic.h"

#include <QApplication>
#include <QMouseEvent>

CTitleStatic::CTitleStatic(QWidget* parent) : CTitleStatic(QString(), parent) {}

CTitleStatic::CTitleStatic(const QString& text, QWidget* parent)
    : QLabel(text, parent), m_fontDescription(QApplication::font()) {
    setTextFormat(Qt::PlainText);
    m_fontDescription.setUnderline(true);
    RecreateFont();
}

void CTitleStatic::SetTextColor(QColor colour) {
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, colour);
    setPalette(colours);
}

void CTitleStatic::SetFontSize(int points) {
    // QFont::pointSize() is -1 for a font sized in pixels, and setPointSize needs a positive
    // number, so such a standard font is copied by its pixel size.
    const QFont standard = QApplication::font();
    if (points > 0)
        m_fontDescription.setPointSize(points);
    else if (standard.pointSize() > 0)
        m_fontDescription.setPointSize(standard.pointSize());
    else
        m_fontDescription.setPixelSize(standard.pixelSize());
}

void CTitleStatic::SetFontStyle(unsigned flags) {
    m_fontDescription.setBold((flags & kBold) != 0);
    m_fontDescription.setStrikeOut((flags & kStrikeOut) != 0);
    m_fontDescription.setItalic((flags & kItalic) != 0);
    m_fontDescription.setUnderline((flags & kUnderline) != 0);
}

void CTitleStatic::RecreateFont() { setFont(m_fontDescription); }

void CTitleStatic::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit Clicked();
}

CHyperLinkStatic::CHyperLinkStatic(QWidget* parent) : CHyperLinkStatic(QString(), parent) {}

CHyperLinkStatic::CHyperLinkStatic(const QString& text, QWidget* parent) : CTitleStatic(text, parent) {
    // The underline already comes from the CTitleStatic constructor.
    SetTextColor(QColor(0, 0, 255));
    setCursor(Qt::PointingHandCursor);
}
