#pragma once
// "Seleccionar Carpeta para Extraer" (343 in the viewer, 349 in the browser): the target folder
// and the four extract options. Works on a copy; the caller takes Options() after OK. One class
// for both windows, in place of CZkBkZipViewerExtractDlg and CZkBkZipBrowserExtractDlg.

#include <QDialog>

#include "engine/archives/ZipWorkerRecord.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;

class CZkBkZipExtractDlg : public QDialog {
    Q_OBJECT
public:
    CZkBkZipExtractDlg(const engine::ZipExtractOptions& options, bool browser, QWidget* owner);

    const engine::ZipExtractOptions& Options() const { return m_options; }

    void accept() override;

private:
    void OnBrowse();

    engine::ZipExtractOptions m_options;
    QLineEdit* m_folder;
    QRadioButton* m_all;
    QRadioButton* m_selected;
    QCheckBox* m_overwrite;
    QCheckBox* m_newOnly;
    QCheckBox* m_folders;
};
