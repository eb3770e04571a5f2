/*
 * Walks an attached menu tree and gives commands without an icon the one bound to their id.
 * Attach, AddIcon and a popup's aboutToShow all lead to Prepare, so icons and menus may arrive in
 * either order. Prepare passes over actions that already have an icon, which is why a repeated
 * walk never replaces one.
 */
#include "gui/widgets/COwnerDrawMenu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "gui/widgets/ControlId.h"

COwnerDrawMenu::COwnerDrawMenu(QObject* parent) : QObject(parent) {}

bool COwnerDrawMenu::Attach(QWidget* menu) {
    if (!qobject_cast<QMenuBar*>(menu) && !qobject_cast<QMenu*>(menu))
        return false;
    m_menu = menu;
    if (auto* popup = qobject_cast<QMenu*>(menu))
        PrepareMenu(popup);
    else
        Prepare(menu->actions());
    return true;
}

bool COwnerDrawMenu::AddIcon(const QIcon& icon, int commandId) {
    m_icons.emplace_back(commandId, icon);
    if (m_menu)
        Attach(m_menu);
    return true;
}

QIcon COwnerDrawMenu::FindIcon(int commandId) const {
    for (const auto& [id, icon] : m_icons) {
        if (id == commandId)
            return icon;
    }
    return QIcon();
}

void COwnerDrawMenu::Prepare(const QList<QAction*>& actions) {
    for (QAction* action : actions) {
        if (QMenu* sub = action->menu()) {
            PrepareMenu(sub);
            continue;
        }
        const int id = gui::GetControlId(action);
        if (action->isSeparator() || id == 0 || !action->icon().isNull())
            continue;
        const QIcon icon = FindIcon(id);
        if (icon.isNull())
            continue;
        action->setIcon(icon);
        // The desktop may hide menu icons; these menus show theirs.
        action->setIconVisibleInMenu(true);
    }
}

void COwnerDrawMenu::PrepareMenu(QMenu* menu) {
    // Each AddIcon on an attached menu walks the tree again; this test keeps one aboutToShow
    // connection per popup instead of adding another each time.
    if (!m_prepared.contains(menu)) {
        m_prepared.append(menu);
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { Prepare(menu->actions()); });
    }
    Prepare(menu->actions());
}
