#include "editor/pages/CPropBkOptions.h"

#include <QCheckBox>
#include <QLayout>

#include "gui/widgets/ControlId.h"

using gui::WithId;

CPropBkOptions::CPropBkOptions(QWidget* parent) : CPropBkFileOptions(parent, 2) {
    m_locked = WithId(new QCheckBox(QStringLiteral("Archivos Bloqueados")), kLocked);
    m_keepDeleted = WithId(new QCheckBox(QStringLiteral("Mantener Eliminados")), kKeepDeleted);
    OwnerArea()->addWidget(m_locked);
    OwnerArea()->addWidget(m_keepDeleted);
    // Locked files are read only as open files: ticking one ticks open files, and unticking open
    // files unticks it. A stored pair that breaks the rule is shown and kept as it is.
    connect(m_locked, &QCheckBox::clicked, this, [this](bool on) {
        if (on)
            OpenFilesCheck()->setChecked(true);
    });
    connect(OpenFilesCheck(), &QCheckBox::clicked, this, [this](bool on) {
        if (!on)
            m_locked->setChecked(false);
    });
}

bool CPropBkOptions::SaveData(bool save) {
    if (save) {
        const bool saved = CPropBkFileOptions::SaveData(true);
        bRemoveUnexisting = !m_keepDeleted->isChecked();
        bEnableLocked = m_locked->isChecked();
        return saved;
    }
    m_keepDeleted->setChecked(!bRemoveUnexisting);
    m_locked->setChecked(bEnableLocked);
    return CPropBkFileOptions::SaveData(false);
}
