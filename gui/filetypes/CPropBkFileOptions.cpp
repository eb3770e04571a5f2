/*
 * Translates one options word into check boxes and lists and back again. The constructor builds
 * the two groups, SaveData(false) spreads uFileOptions over the controls and SaveData(true) puts
 * the word together again. Both directions share m_loaded and m_loadedCompressionEntry, set by the
 * load and read by the save, so a load has to come first if bits without a control are to survive.
 */
#include "gui/filetypes/CPropBkFileOptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "gui/widgets/ControlId.h"

using gui::WithId;

CPropBkFileOptions::CPropBkFileOptions(QWidget* parent, uint16_t optionMask)
    : CPropBkShape(parent), m_optionMask(optionMask) {
    m_byDate = WithId(new QCheckBox(QStringLiteral("Por Fecha")), kByDate);
    // Index 1 is the word's "newer only" bit.
    m_changeKind = WithId(new QComboBox, kChangeKind);
    m_changeKind->addItem(QStringLiteral("Algún Cambio"));
    m_changeKind->addItem(QStringLiteral("Sólo Más Nuevos"));
    m_byContent = WithId(new QCheckBox(QStringLiteral("Por Contenido")), kByContent);
    m_openFiles = WithId(new QCheckBox(QStringLiteral("Habilitar Archivos Abiertos")), kOpenFiles);
    m_hiddenFiles = WithId(new QCheckBox(QStringLiteral("Habilitar Archivos Ocultos")), kHiddenFiles);
    m_compression = WithId(new QComboBox, kCompression);
    // This extra entry moves the others down by one, so "Normal" is at index 3 with it and at 2
    // without. The code therefore travels as item data, and an index is never taken for a code.
    if (m_optionMask & 1)
        m_compression->addItem(QStringLiteral("Default"), 0u);
    m_compression->addItem(QStringLiteral("Store (Más Rápido)"), kStore);
    m_compression->addItem(QStringLiteral("Rápido"), kFast);
    m_compression->addItem(QStringLiteral("Normal"), kNormal);
    m_compression->addItem(QStringLiteral("Alta (Más Lento) "), kHigh);

    auto* detect = WithId(new QGroupBox(QStringLiteral(" Método predeterminado para Detectar Cambios ")), kDetectGroup);
    auto* detectLayout = new QGridLayout(detect);
    detectLayout->addWidget(m_byDate, 0, 0);
    detectLayout->addWidget(m_changeKind, 0, 1);
    detectLayout->addWidget(m_byContent, 1, 0, 1, 2);
    detectLayout->setColumnStretch(1, 1);

    auto* archive = WithId(new QGroupBox(QStringLiteral(" Metodo predeterminado para Archivar Archivos")), kArchiveGroup);
    auto* archiveLayout = new QGridLayout(archive);
    archiveLayout->addWidget(m_openFiles, 0, 0, 1, 2);
    archiveLayout->addWidget(m_hiddenFiles, 1, 0, 1, 2);
    archiveLayout->addWidget(WithId(new QLabel(QStringLiteral("Compresión")), kCompressionLabel), 2, 0);
    archiveLayout->addWidget(m_compression, 2, 1);
    archiveLayout->setColumnStretch(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(detect);
    layout->addWidget(archive);

    connect(m_byDate, &QCheckBox::toggled, this, [this] { FollowByDate(); });
    // A new check box is unchecked and has sent no toggled signal yet, so the list's enabled state
    // is set here once by hand.
    FollowByDate();
}

void CPropBkFileOptions::FollowByDate() {
    m_changeKind->setEnabled(m_byDate->isChecked());
}

// This is the page's own vertical layout, so whatever is appended to it lands under the archive
// group.
QLayout* CPropBkFileOptions::OwnerArea() const {
    return layout();
}

// A save starts from the loaded word with the shown bits (0xFF6E) cleared, then sets those the
// controls ask for. A loaded 0x10213 thus keeps 0x10011, whatever the controls say.
bool CPropBkFileOptions::SaveData(bool save) {
    if (save) {
        // The change kind counts only with "Por Fecha"; its list then stands greyed and keeps what
        // was loaded.
        uint32_t word = m_loaded & ~kShownBits;
        if (m_byDate->isChecked())
            word |= kByDateBit;
        if (m_changeKind->currentIndex() == 1)
            word |= kNewerOnlyBit;
        if (m_byContent->isChecked())
            word |= kByContentBit;
        if (m_openFiles->isChecked())
            word |= kOpenFilesBit;
        if (m_hiddenFiles->isChecked())
            word |= kHiddenFilesBit;
        // A code that no entry has shows a stand-in entry; left there, the code stays.
        const int entry = m_compression->currentIndex();
        // Say 0x500 was loaded and "Default" shown in its place: the entry is unchanged but its
        // data, 0, differs from 0x500, so 0x500 is written back. Picking "Normal" instead writes
        // 0x200. With no entry current at all, kNormal is used.
        if (entry >= 0 && entry == m_loadedCompressionEntry && m_compression->itemData(entry).toUInt() != (m_loaded & kCompressionMask))
            word |= m_loaded & kCompressionMask;
        else
            word |= entry < 0 ? kNormal : m_compression->itemData(entry).toUInt();
        uFileOptions = word;
        return true;
    }
    m_loaded = uFileOptions;
    m_byDate->setChecked(uFileOptions & kByDateBit);
    m_changeKind->setCurrentIndex((uFileOptions & kNewerOnlyBit) ? 1 : 0);
    m_byContent->setChecked(uFileOptions & kByContentBit);
    m_openFiles->setChecked(uFileOptions & kOpenFilesBit);
    m_hiddenFiles->setChecked(uFileOptions & kHiddenFilesBit);
    int entry = m_compression->findData(uFileOptions & kCompressionMask);
    // findData gives -1 for a code outside the list. The entry shown instead is "Default" where
    // offered, else "Rápido" at index 1.
    if (entry < 0)
        entry = (m_optionMask & 1) ? 0 : 1;
    m_compression->setCurrentIndex(entry);
    // Kept so that a save can tell an untouched list from a new choice.
    m_loadedCompressionEntry = entry;
    FollowByDate();
    return true;
}
