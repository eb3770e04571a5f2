#include "gui/filetypes/CPropBkFileOptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "gui/widgets/ControlId.h"

namespace {

constexpr uint32_t kByDateBit = 0x02;
constexpr uint32_t kNewerOnlyBit = 0x04;
constexpr uint32_t kByContentBit = 0x08;
constexpr uint32_t kOpenFilesBit = 0x20;
constexpr uint32_t kHiddenFilesBit = 0x40;

template <class Control>
Control* WithId(Control* control, int id) {
    gui::SetControlId(control, id);
    return control;
}

}  // namespace

CPropBkFileOptions::CPropBkFileOptions(QWidget* parent, uint16_t optionMask)
    : QWidget(parent), m_optionMask(optionMask) {
    m_byDate = WithId(new QCheckBox(QStringLiteral("Por Fecha")), kByDate);
    // The list holds one kind of date change; the word's "newer only" bit has no entry of its own.
    m_changeKind = WithId(new QComboBox, kChangeKind);
    m_changeKind->addItem(QStringLiteral("Algún Cambio"));
    m_byContent = WithId(new QCheckBox(QStringLiteral("Por Contenido")), kByContent);
    m_openFiles = WithId(new QCheckBox(QStringLiteral("Habilitar Archivos Abiertos")), kOpenFiles);
    m_hiddenFiles = WithId(new QCheckBox(QStringLiteral("Habilitar Archivos Ocultos")), kHiddenFiles);
    m_compression = WithId(new QComboBox, kCompression);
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
    FollowByDate();
}

void CPropBkFileOptions::FollowByDate() {
    m_changeKind->setEnabled(m_byDate->isChecked());
}

bool CPropBkFileOptions::SaveData(bool save) {
    if (save) {
        uint32_t word = 0;
        if (m_byDate->isChecked()) {
            word |= kByDateBit;
            if (m_changeKind->currentIndex() == 1)
                word |= kNewerOnlyBit;
        }
        if (m_byContent->isChecked())
            word |= kByContentBit;
        if (m_openFiles->isChecked())
            word |= kOpenFilesBit;
        if (m_hiddenFiles->isChecked())
            word |= kHiddenFilesBit;
        word += m_compression->currentIndex() < 0 ? kNormal : m_compression->currentData().toUInt();
        uFileOptions = word;
        return true;
    }
    m_byDate->setChecked(uFileOptions & kByDateBit);
    m_changeKind->setCurrentIndex((uFileOptions & kNewerOnlyBit) ? 1 : 0);
    m_byContent->setChecked(uFileOptions & kByContentBit);
    m_openFiles->setChecked(uFileOptions & kOpenFilesBit);
    m_hiddenFiles->setChecked(uFileOptions & kHiddenFilesBit);
    int entry = m_compression->findData(uFileOptions & kCompressionMask);
    if (entry < 0)
        entry = (m_optionMask & 1) ? 0 : 1;
    m_compression->setCurrentIndex(entry);
    FollowByDate();
    return true;
}
