/*
 * Hosts one page per tab and remembers the active one in m_current. Tab clicks, the shortcuts and
 * SelectPage with a valid index lead to SwitchTo, which hides and disables the old page before it
 * shows, enables and focuses the new one. StepPage then moves the focus on to the tab row.
 */
#include "gui/widgets/CTabPageCtrl.h"

#include <QKeySequence>
#include <QShortcut>
#include <QTabBar>

CTabPageCtrl::CTabPageCtrl(QWidget* parent) : QTabWidget(parent) {
    // Shortcuts rather than key handling: a page's own control (an editor, a list) would otherwise
    // take Ctrl+Tab before the tab control sees it.
    const auto bind = [this](QKeyCombination keys, int direction) {
        auto* shortcut = new QShortcut(QKeySequence(keys), this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, direction] { StepPage(direction); });
    };
    bind(Qt::CTRL | Qt::Key_Tab, 1);
    bind(Qt::CTRL | Qt::Key_PageDown, 1);
    // Qt usually reports Shift+Tab as Key_Backtab, so the backward step is bound in both forms.
    bind(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab, -1);
    bind(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab, -1);
    bind(Qt::CTRL | Qt::Key_PageUp, -1);
    // A click on a tab switches like SelectPage.
    connect(this, &QTabWidget::currentChanged, this, [this](int index) {
        if (index >= 0 && widget(index) != m_current)
            SwitchTo(index);
    });
}

int CTabPageCtrl::AddPage(QWidget* page, const QString& label) {
    const int index = addTab(page, label);
    page->setEnabled(true);
    if (count() == 1)
        m_current = page;
    return index;
}

int CTabPageCtrl::SelectPage(int index) {
    if (index < 0 || index >= count()) {
        if (m_current) {
            m_current->hide();
            m_current->setEnabled(false);
        }
        tabBar()->setFocus();
        return -1;
    }
    SwitchTo(index);
    return index;
}

void CTabPageCtrl::SwitchTo(int index) {
    QWidget* page = widget(index);
    if (m_current && m_current != page) {
        m_current->hide();
        m_current->setEnabled(false);
    }
    // Must precede setCurrentIndex, whose currentChanged signal would otherwise make the
    // constructor's handler call SwitchTo again.
    m_current = page;
    setCurrentIndex(index);
    page->setEnabled(true);
    page->show();
    page->setFocus();
}

void CTabPageCtrl::StepPage(int direction) {
    if (count() == 0)
        return;
    // Adding count() keeps the remainder from going negative: one step back from tab 0 of 3 gives
    // (0 - 1 + 3) % 3 = 2.
    const int index = (currentIndex() + direction + count()) % count();
    SwitchTo(index);
    tabBar()->setFocus();
}
