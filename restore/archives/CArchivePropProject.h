#pragma once
// The page of one project's archives in the archive properties: the project, the index's folder,
// every backup location holding a folder of the project, the size and count of its archives and of
// the unsaved ones (summed by a worker of the page, every volume of a split archive included), the
// oldest of its folders' times and one "Guardado" flag for all its archives and disk sets. Window
// thread only.

#include <memory>

#include "gui/widgets/CPropBkShape.h"
#include "engine/archives/ArchiveSums.h"
#include "restore/archives/PageWorker.h"

class CArchivePropDlg;
class CBkProjectArchives;
class CLogFile;
class QCheckBox;
class QLabel;
class QLineEdit;

class CArchivePropProject : public CPropBkShape {
    Q_OBJECT
public:
    CArchivePropProject(CArchivePropDlg* owner, std::shared_ptr<CBkProjectArchives> group, CLogFile* log);
    ~CArchivePropProject() override;

    // false: fills the page and starts the worker; true: when "Guardado" was changed and the user
    // confirms, marks every archive and disk set and writes the index (false when that failed).
    bool SaveData(bool save) override;
    void ZkCloseWindow() override;

    bool IsWorking() const { return m_worker.IsRunning(); }

private:
    void FillFolders();
    void CalcArcAmount();
    void ShowSums(const engine::GroupSums& sums);

    CArchivePropDlg* m_owner;
    std::shared_ptr<CBkProjectArchives> m_group;
    CLogFile* m_log;
    QLineEdit* m_projectName;
    QLineEdit* m_location;
    QLineEdit* m_folders;
    QLabel* m_size;
    QLabel* m_contents;
    QLabel* m_unsaved;
    QLineEdit* m_created;
    QCheckBox* m_saved;
    bool m_loadedSaved = false;
    restore::PageWorker m_worker;
};
