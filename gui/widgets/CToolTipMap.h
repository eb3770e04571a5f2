#pragma once
// Tooltips by control id. A dialog owns a CToolTipMap, fills it with SetToolText while it
// initialises and hands the tooltip requests that reach it to OnNeedText from its event():
//
//     bool MyDialog::event(QEvent* e) {
//         if (e->type() == QEvent::ToolTip && m_toolTips.OnNeedText(this, static_cast<QHelpEvent*>(e)))
//             return true;
//         return QDialog::event(e);
//     }
//
// A control without a tooltip of its own passes the request on to its window. The control is the
// widget under the pointer or the nearest widget above it with an id (gui::SetControlId), so
// the parts of a composite control count as the control. Texts have the form of the string
// resources: a status prompt, "\n", then the tip; the tip shown is the part after the first "\n",
// at most 79 characters. An id missing from the table takes the string resource of that id unless
// that fall-back is switched off. Window thread only.

#include <string>
#include <string_view>
#include <vector>

#include <QString>

class QHelpEvent;
class QWidget;

namespace gui {

// The tip part of a resource-style text: what follows its first "\n" (nothing without one), cut to
// 79 characters.
QString ToolTipPart(std::string_view text);

}  // namespace gui

class CToolTipMap {
public:
    CToolTipMap() = default;
    virtual ~CToolTipMap() = default;

    // Replaces the text of the id, or adds it.
    void SetToolText(int id, std::string text);
    // On at construction.
    void SetResourceFallback(bool on) { m_resourceFallback = on; }

    // The tip of a control id: from the table, else from the string resource (with the fall-back
    // on). False when there is no text for the id; id 0 gives true with an empty tip.
    bool GetToolTip(int id, QString& tip) const;

    // Answers a tooltip request that reached `window`: shows the tip of the control under the
    // pointer (an empty tip hides any tooltip) and returns true; false, showing nothing, when there
    // is no text for the control, so the request goes on to the window's own handling.
    bool OnNeedText(QWidget* window, QHelpEvent* event) const;

private:
    struct CIdText {
        int id;
        std::string text;
    };

    bool m_resourceFallback = true;
    std::vector<CIdText> m_table;  // in the order of first setting
};
