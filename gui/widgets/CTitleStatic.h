#pragma once
// Labels with a look of their own: CTitleStatic, the headings of the wizard pages and the about
// box (its own colour, size and style of font, underlined until told otherwise), and
// CHyperLinkStatic, a blue underlined link with the hand cursor. Both tell a click, so their
// window can open what they name. They show their text as it is, never as markup. Window thread
// only.
//
// Set the look in this order: SetTextColor, SetFontSize, SetFontStyle, then RecreateFont, which
// makes the font from what was set.

#include <QColor>
#include <QFont>
#include <QLabel>

class CTitleStatic : public QLabel {
    Q_OBJECT
public:
    // Font styles for SetFontStyle.
    static constexpr unsigned kBold = 1;
    static constexpr unsigned kStrikeOut = 2;
    static constexpr unsigned kItalic = 4;
    static constexpr unsigned kUnderline = 8;

    explicit CTitleStatic(QWidget* parent = nullptr);
    explicit CTitleStatic(const QString& text, QWidget* parent = nullptr);

    // Takes effect at once.
    void SetTextColor(QColor colour);
    // Size in points of the next RecreateFont; 0 or less keeps the standard size.
    void SetFontSize(int points);
    // The styles (kBold | kItalic ...) of the next RecreateFont; each style not given is off.
    void SetFontStyle(unsigned flags);
    // Makes the label's font from the stored size and styles.
    void RecreateFont();

signals:
    void Clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QFont m_fontDescription;
};

class CHyperLinkStatic : public CTitleStatic {
    Q_OBJECT
public:
    explicit CHyperLinkStatic(QWidget* parent = nullptr);
    explicit CHyperLinkStatic(const QString& text, QWidget* parent = nullptr);
};
