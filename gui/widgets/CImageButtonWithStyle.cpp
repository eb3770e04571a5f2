/*
 * Swaps a button between caption and picture; m_caption saves the hidden text so that a later null
 * image can restore it.
 */
#include "gui/widgets/CImageButtonWithStyle.h"

void CImageButtonWithStyle::SetImage(const QIcon& image, QSize size) {
    if (image.isNull()) {
        setIcon(QIcon());
        if (text().isEmpty())
            setText(m_caption);
        return;
    }
    if (!text().isEmpty())
        m_caption = text();
    if (accessibleName().isEmpty())
        setAccessibleName(m_caption);
    setIcon(image);
    setIconSize(size);
    setText(QString());
}
