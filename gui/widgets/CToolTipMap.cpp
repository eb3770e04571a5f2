/*
 * Turns a tooltip request into a lookup by control id: OnNeedText finds the control under the
 * pointer, GetToolTip takes the text from the table or the string resource, and ToolTipPart cuts
 * out what may be shown. A table entry wins even when its tip part is empty, so an entry without a
 * line break silences the resource of that id.
 */
#include "gui/widgets/CToolTipMap.h"

#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>

#include "gui/widgets/ControlId.h"
#include "gui/widgets/StringResources.h"

namespace gui {

QString ToolTipPart(std::string_view text) {
    // The tip buffer of the tooltip control holds 80 characters with the terminator.
    constexpr qsizetype kMaxTip = 79;
    const size_t lineBreak = text.find('\n');
    if (lineBreak == std::string_view::npos)
        return QString();
    QString tip = QString::fromUtf8(text.substr(lineBreak + 1));
    // The size counts UTF-16 units, so a surrogate pair astride the limit is dropped whole,
    // leaving 78 units rather than half a character.
    if (tip.size() > kMaxTip)
        tip.truncate(tip[kMaxTip - 1].isHighSurrogate() ? kMaxTip - 1 : kMaxTip);
    return tip;
}

}  // namespace gui

void CToolTipMap::SetToolText(int id, std::string text) {
    for (CIdText& entry : m_table) {
        if (entry.id == id) {
            entry.text = std::move(text);
            return;
        }
    }
    m_table.push_back({id, std::move(text)});
}

bool CToolTipMap::GetToolTip(int id, QString& tip) const {
    tip.clear();
    if (id == 0)
        return true;
    for (const CIdText& entry : m_table) {
        if (entry.id == id) {
            tip = gui::ToolTipPart(entry.text);
            return true;
        }
    }
    std::string resource;
    if (!m_resourceFallback || !gui::LoadStringResource(id, resource))
        return false;
    tip = gui::ToolTipPart(resource);
    return true;
}

bool CToolTipMap::OnNeedText(QWidget* window, QHelpEvent* event) const {
    if (!window || !event)
        return false;
    QWidget* control = window->childAt(event->pos());
    while (control && control != window && gui::GetControlId(control) == 0)
        control = control->parentWidget();
    // Reaching the window means that nothing below it has an id; the null control reads as id 0,
    // whose empty tip hides one still on show.
    if (control == window)
        control = nullptr;
    QString tip;
    if (!GetToolTip(gui::GetControlId(control), tip))
        return false;
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPos(), tip, control);
    return true;
}
