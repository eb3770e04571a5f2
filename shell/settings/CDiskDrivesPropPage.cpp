/*
 * Shows the configured drives as a table whose row numbers are also the indexes into DiskDrives,
 * and edits them in the sheet's copy of the configuration. Filling the table detects the drives
 * first and then writes each row from its record. An edit runs through a dialog that works on its
 * own copy, and the accepted values go back into the record before the rows are written anew. Only
 * the automatic detection switch waits for OnOK().
 */
#include "shell/settings/CDiskDrivesPropPage.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/FilesFolders.h"
#include "common/SizeDateText.h"
#include "gui/widgets/DriveControls.h"
#include "gui/widgets/ShellWrappers.h"
#include "projects/config/CZkBkConfig.h"
#include "shell/settings/CDiskDriveEditDialog.h"
#include "shell/settings/PageControls.h"

using shell::settingspage::WithId;

namespace {

QString Flag(bool on) {
    return on ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

}  // namespace

CDiskDrivesPropPage::CDiskDrivesPropPage(CZkBkConfig* config, QWidget* parent) : CConfigPage(parent), m_config(config) {
    m_list = WithId(new QTreeWidget, kList);
    m_list->setRootIsDecorated(false);
    m_list->setAllColumnsShowFocus(true);
    m_list->setHeaderLabels({"Drive", "Type", "Size", "Direct write", "Auto detect", "Enable"});
    const int widths[] = {280, 90, 90, 80, 80, 60};
    for (int i = 0; i < 6; ++i)
        m_list->setColumnWidth(i, widths[i]);
    m_list->headerItem()->setTextAlignment(2, Qt::AlignRight);
    m_autoDetect = WithId(new QCheckBox(QStringLiteral("Habilitar la Detección automática de Unidades de Disco Extraibles")), kAutoDetect);
    m_autoDetect->setChecked(config->bEnableAutoDetectDrives != 0);
    auto* detect = WithId(new QPushButton(QStringLiteral("Detectar")), kDetect);
    auto* properties = WithId(new QPushButton(QStringLiteral("Propiedades")), kProperties);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_autoDetect, 1);
    buttons->addWidget(detect);
    buttons->addWidget(properties);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Unidades de Disco Disponibles")));
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    connect(detect, &QPushButton::clicked, this, [this] { OnDetect(); });
    connect(properties, &QPushButton::clicked, this, [this] { OnProperties(); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { OnProperties(); });
    FillDriveList();
}

// The row must already exist in the table and in DiskDrives, because neither lookup is checked
// here. An empty DefDrvLetter means that no drive is the default, so it is tested first and cannot
// match a drive whose own letter is empty.
void CDiskDrivesPropPage::ShowRow(int row) {
    const CDiskDrive& drive = m_config->DiskDrives[static_cast<size_t>(row)];
    QTreeWidgetItem* line = m_list->topLevelItem(row);
    const bool isDefault = !m_config->DefDrvLetter.empty() && drive.Drive == m_config->DefDrvLetter;
    line->setText(0, QString::fromStdString(drive.Name()) + (isDefault ? QStringLiteral("  (predeterminado)") : QString()));
    line->setIcon(0, gui::DriveIcon(style(), drive.DriveType));
    // The bold state is set both ways, so a row that has lost the default mark goes back to normal
    // weight.
    QFont font = line->font(0);
    font.setBold(isDefault);
    line->setFont(0, font);
    line->setText(1, QString::fromStdString(common::GetDriveTypeName(static_cast<int>(drive.DriveType))));
    // A size of 0 stands for an automatic size and is shown as a word instead of a number.
    line->setText(2, drive.Size == 0 ? QStringLiteral("Auto")
                                     : QString::fromStdString(common::FormatSize(static_cast<uint64_t>(drive.Size), "%M")));
    line->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    line->setText(3, Flag(drive.DirectWrite != 0));
    // AutoDetectOff and Disabled are negative flags, so a stored 0 shows as TRUE in these two
    // columns.
    line->setText(4, Flag(drive.AutoDetectOff == 0));
    line->setText(5, Flag(drive.Disabled == 0));
}

// Rebuilds the table from nothing, which keeps row i and DiskDrives[i] the same drive. The new
// item adds itself to the tree, which owns it, and must be there before ShowRow() looks it up by
// number.
void CDiskDrivesPropPage::FillDriveList() {
    m_list->clear();
    m_config->DetectDrives();
    for (size_t i = 0; i < m_config->DiskDrives.size(); ++i) {
        new QTreeWidgetItem(m_list);
        ShowRow(static_cast<int>(i));
    }
    m_list->resizeColumnToContents(0);
    gui::SetListItemFocus(m_list, 0);
}

void CDiskDrivesPropPage::OnDetect() {
    m_config->DetectDrives();
    FillDriveList();
    m_list->setFocus();
}

void CDiskDrivesPropPage::OnProperties() {
    QTreeWidgetItem* current = m_list->currentItem();
    // Without a current row the index becomes -1, and the range check below returns before
    // DiskDrives is touched.
    const int row = current ? m_list->indexOfTopLevelItem(current) : -1;
    if (row < 0 || row >= static_cast<int>(m_config->DiskDrives.size()))
        return;
    CDiskDrive& drive = m_config->DiskDrives[static_cast<size_t>(row)];
    const bool wasDefault = !m_config->DefDrvLetter.empty() && drive.Drive == m_config->DefDrvLetter;
    CDiskDriveEditDialog dialog(QStringLiteral("Edit disk drive property"), drive, wasDefault, this);
    if (dialog.exec() == QDialog::Accepted) {
        // Only the four fields the dialog can change are copied, and the rest of the record stays
        // as it is. Cancel skips the whole block.
        drive.Size = dialog.Drive().Size;
        drive.DirectWrite = dialog.Drive().DirectWrite;
        drive.AutoDetectOff = dialog.Drive().AutoDetectOff;
        drive.Disabled = dialog.Drive().Disabled;
        // There is one default letter for the whole configuration, so ticking the box moves the
        // mark here from any other drive. Unticking clears it only if this drive held it: with D
        // as the default, accepting E unticked leaves D in place.
        if (dialog.UseAsDefault())
            m_config->DefDrvLetter = drive.Drive;
        else if (wasDefault)
            m_config->DefDrvLetter.clear();
        // Every row is written again because the drive that was the default before may be on
        // another one.
        for (int i = 0; i < m_list->topLevelItemCount(); ++i)
            ShowRow(i);
        m_list->resizeColumnToContents(0);
    }
    m_list->setFocus();
}

// The drive records and the default letter are already in the copy by now, so the tick box is all
// that is left to take, and nothing here can be refused.
bool CDiskDrivesPropPage::OnOK() {
    m_config->bEnableAutoDetectDrives = m_autoDetect->isChecked() ? 1 : 0;
    return true;
}
