#pragma once
// The push button that shows a picture (an icon or a bitmap) in place of its caption, as the
// dialogs' browse, add, edit and delete buttons do. The current style draws the face in every
// state (normal, hot, pressed, default, disabled with a greyed picture); the caption stays the
// button's accessible name. Without a picture it is a plain push button.

#include <QIcon>
#include <QPushButton>
#include <QSize>

class CImageButtonWithStyle : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;

    // Shows `image` at `size` and hides the caption; a null image shows the caption again.
    void SetImage(const QIcon& image, QSize size = QSize(16, 16));

private:
    QString m_caption;
};
