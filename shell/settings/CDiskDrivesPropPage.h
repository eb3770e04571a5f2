#pragma once
// "Unidades de Disco": the drives backups may use as removable targets, detected afresh whenever
// the page opens or "Detectar" is pressed (the user's own entries stay), the default drive marked,
// and the switch for automatic detection. Every change goes straight into the sheet's copy.

#include "shell/settings/CConfigPage.h"

class CZkBkConfig;
class QCheckBox;
class QTreeWidget;

class CDiskDrivesPropPage : public CConfigPage {
    Q_OBJECT
public:
    enum Control {
        kAutoDetect = 1059,
        kList = 1060,
        kDetect = 1064,
        kProperties = 1066,
    };

    explicit CDiskDrivesPropPage(CZkBkConfig* config, QWidget* parent = nullptr);

    bool OnOK() override;
    void FillDriveList();
    void OnDetect();
    void OnProperties();
    QTreeWidget* List() const { return m_list; }

private:
    void ShowRow(int row);

    CZkBkConfig* m_config;
    QTreeWidget* m_list;
    QCheckBox* m_autoDetect;
};
