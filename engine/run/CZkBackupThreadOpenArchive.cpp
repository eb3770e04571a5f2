#include "engine/run/CZkBackupThread.h"

#include "common/FilesFolders.h"
#include "common/PathText.h"
#include "engine/run/CZkBackupThreadException.h"
#include "platform/core/FileSystem.h"
#include "platform/core/FileUtil.h"
#include "platform/zip/ArchiveObject.h"
#include "projects/catalogue/CBkProjectFileList.h"
#include "projects/config/CZkBkConfig.h"
#include "projects/project/CBkProject.h"

void CZkBackupThread::OpenArchive() {
    if (!HasSomethingToStore()) {
        m_nothingNew = true;
        Log(kLogWarning, "Sin archivos nuevos[" + m_finalArchiveName + "] no creado");
        FlushLog();
        return;
    }

    m_archive = std::make_unique<platform::ArchiveObject>();
    const std::string projectFolder =
        common::AddBackslash(m_project->GetConfig().BackupFolder) + m_project->GetName() + "/";
    if (!common::IsValidPath(projectFolder)) {
        if (const platform::Status made = platform::MakeFolders(projectFolder); !made)
            Fail("Failed create folder [" + projectFolder + "]: " + made.GetError().Reason());
    }
    ThrowIfUserBreak();
    if (!DeleteArchiveFiles(m_temporaryArchiveName))
        Fail("Failed erasing of temp file [" + m_temporaryArchiveName + "]");

    CreateTargetWriter();
    if (m_zipProgressCallback)
        m_archive->ArchiveSetProgressCallback(m_zipProgressCallback, platform::cbAll);
    if (m_zipVolumeCallback)
        m_archive->ArchiveSetVolumeCallback(m_zipVolumeCallback,
                                            platform::ArchiveObject::volumeSpanned | platform::ArchiveObject::volumeSplit);
    std::string why = "the archive is open already";
    bool opened = true;
    try {
        opened = m_archive->ArchiveOpen(m_temporaryArchiveName, platform::ArchiveOpenMode::createVolumes,
                                        m_sizing.volumeSize, m_sizing.firstVolumeShortfall);
    } catch (const platform::CZipException& e) {
        opened = false;
        why = platform::ArchiveError(e, "creating", m_temporaryArchiveName).Text();
    }
    if (!opened)
        Fail("Failed create ZipFile [" + m_temporaryArchiveName + "]: " + why);
    const std::string tempFolder = m_project->GetConfig().GetTempFolder();
    m_archive->ArchiveSetTempFolder(tempFolder, true);

    if (IsUserBreak()) {
        DropArchive();
        ThrowCancelled();
    }

    EncryptArchive();

    m_extraEntries.push_back({kProjectFileName, m_project->GetFolderPath() + "/" + kProjectFileName});
    // Made in the temporary folder, never in a place another user could have prepared.
    m_newCatalogueFile = platform::MakeTempFile(tempFolder, NewCatalogueFilePrefix(), ".tmp");
    if (m_newCatalogueFile.empty())
        Fail("Archive read - can't get temporary name for files list", false);
    m_extraEntries.push_back({kCatalogueName, m_newCatalogueFile});
}

void CZkBackupThread::EncryptArchive() {
    if (!m_passwordSet)
        return;
    m_catalogue->PwdExists = 1;
    m_archive->ArchiveSetPassword(m_password);
    m_archive->ArchiveSetEncryption(m_strongEncryption ? platform::ArchiveEncryption::aes256
                                                       : platform::ArchiveEncryption::traditional);
}

bool CZkBackupThread::HasSomethingToStore() {
    m_newFileRootCount = 0;
    m_selectedFiles.clear();
    for (int index = 0; index < m_project->GetRootCount(); ++index) {
        CBkFileListFolder* folder =
            m_catalogue->FindFolderById(static_cast<uint32_t>(m_project->GetRoot(index)->GetId()));
        if (!folder)
            continue;
        bool counted = false;
        for (CBkFileEntry& entry : folder->EditEntries()) {
            ThrowIfUserBreak();
            if (entry.ArchiveNumber != 0)
                continue;
            if (!counted) {
                ++m_newFileRootCount;
                counted = true;
            }
            m_selectedFiles.emplace_back(&entry, folder);
        }
    }
    return m_catalogueChanged || m_newFileRootCount > 0;
}
