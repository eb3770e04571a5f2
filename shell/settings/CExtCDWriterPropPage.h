#pragma once
// "Grabador de CD/DVD Incorporado": whether the disc's free space is checked before the disk image
// is built, and the folder the images are built in. The settings of an external burning program
// have no use here and stay as they were read.

#include <string>

#include "shell/settings/CConfigPage.h"

class CZkBkConfig;
class QCheckBox;
class QLineEdit;

class CExtCDWriterPropPage : public CConfigPage {
    Q_OBJECT
public:
    enum Control {
        kCheckFreeSpace = 1073,
        kBrowse = 1200,
        kImageFolder = 1202,
    };

    explicit CExtCDWriterPropPage(CZkBkConfig* config, QWidget* parent = nullptr);

    // The image folder must be a full path; checked before any page of the sheet writes.
    bool CheckValues() override;
    bool OnOK() override;

private:
    std::string TypedImageFolder() const;

    CZkBkConfig* m_config;
    QCheckBox* m_checkFreeSpace;
    QLineEdit* m_imageFolder;
};
