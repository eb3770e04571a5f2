#pragma once
// The page of one archive file in the archive properties: its name, project, folder, size on disk
// (every volume of a split archive), the unpacked size, compression ratio and entry count of its
// contents (summed by a worker of the page), its time and its "Guardado" flag. Window thread only.

#include <memory>

#include "gui/widgets/CPropBkShape.h"
#include "engine/archives/ArchiveSums.h"
#include "restore/archives/PageWorker.h"

class CArchivePropDlg;
class CBkArchiveRecord;
class CLogFile;
class CPercentProgressCtrl;
class QCheckBox;
class QLabel;
class QLineEdit;

class CArchivePropFile : public CPropBkShape {
    Q_OBJECT
public:
    CArchivePropFile(CArchivePropDlg* owner, std::shared_ptr<CBkArchiveRecord> archive, CLogFile* log);
    ~CArchivePropFile() override;

    // false: fills the page and starts the worker; true: takes the "Guardado" check into the
    // archive and writes the index (false when that failed).
    bool SaveData(bool save) override;
    void ZkCloseWindow() override;

    bool IsWorking() const { return m_worker.IsRunning(); }

private:
    void CalcUnpakSize();
    void ShowSize(uint64_t bytes);
    void ShowContents(const engine::ArchiveContents& sums);

    CArchivePropDlg* m_owner;
    std::shared_ptr<CBkArchiveRecord> m_archive;
    CLogFile* m_log;
    QLineEdit* m_fileName;
    QLineEdit* m_projectName;
    QLineEdit* m_folder;
    QLabel* m_size;
    QLabel* m_unpacked;
    CPercentProgressCtrl* m_ratio;
    QLabel* m_contents;
    QLineEdit* m_created;
    QCheckBox* m_saved;
    bool m_loadedSaved = false;
    restore::PageWorker m_worker;
};
