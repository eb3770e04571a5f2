#pragma once
// The restore's options (dialog 278, "Restaurar desde Archivo - Opciones"): restore the files (and
// then only the modified ones, and whether to ask before each is written), the project's settings
// and the project's state. OK needs at least one of the files, the settings and the state.

#include <QDialog>

#include "engine/restore/CZkBkDiskReadThread.h"

class QCheckBox;

class CZkBkRestoreOptionsDlg : public QDialog {
    Q_OBJECT
public:
    CZkBkRestoreOptionsDlg(const CZkBkDiskReadThread::Options& options, QWidget* owner);

    // The options as the person left them (the local-copies option as it came in); read after OK.
    CZkBkDiskReadThread::Options Options() const;
    QCheckBox* Check(int id) const;

    void accept() override;

private:
    void FollowRestoreFiles();

    CZkBkDiskReadThread::Options m_options;
    QCheckBox* m_restoreFiles;
    QCheckBox* m_onlyModified;
    QCheckBox* m_askOnHddSave;
    QCheckBox* m_restoreConfig;
    QCheckBox* m_restoreState;
};
