#pragma once
// Puts the commands' 16 x 16 icons into a window's menus. A window attaches its menu bar (or a
// menu) once and binds an icon to each command id it has one for (gui::SetControlId on the
// action); every command of the menu and of all its sub-menus with that id then shows the icon,
// also a command added later, from the time its menu next opens. A command keeps the first icon
// bound to it, and an action that already has an icon of its own keeps it. The style draws the
// items (text, "\t" accelerator column, checked, disabled and selected looks) in the desktop's
// colours and font. Window thread only.

#include <utility>
#include <vector>

#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>

class QAction;
class QMenu;
class QWidget;

class COwnerDrawMenu : public QObject {
    Q_OBJECT
public:
    explicit COwnerDrawMenu(QObject* parent = nullptr);

    // Takes over a QMenuBar or a QMenu with its sub-menus; false for anything else.
    bool Attach(QWidget* menu);
    // Binds an icon to a command id; true.
    bool AddIcon(const QIcon& icon, int commandId);

    // The icon bound to a command id; a null icon when there is none.
    QIcon FindIcon(int commandId) const;

private:
    void Prepare(const QList<QAction*>& actions);
    void PrepareMenu(QMenu* menu);

    QPointer<QWidget> m_menu;
    QList<QPointer<QMenu>> m_prepared;
    std::vector<std::pair<int, QIcon>> m_icons;  // in the order they were bound
};
