#include "gui/widgets/CPropBkShape.h"

CPropBkShape::CPropBkShape(QWidget* parent) : QWidget(parent) {
    // Pages are created disabled; the host enables one when it shows it.
    setEnabled(false);
}

CPropBkShape::~CPropBkShape() = default;

void CPropBkShape::SetItemData(CBkProjectDlgItem* /*record*/) {}

bool CPropBkShape::SaveData(bool /*save*/) { return true; }

void CPropBkShape::ZkCloseWindow() {}

void CPropBkShape::Show(CPropBkShape* page, const QRect& area) {
    page->SaveData(false);
    page->setEnabled(true);
    if (!area.isEmpty())
        page->setGeometry(area);
    page->show();
}

bool CPropBkShape::Leave(CPropBkShape* page) {
    if (!page->SaveData(true))
        return false;
    page->ZkCloseWindow();
    return true;
}
