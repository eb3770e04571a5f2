/*
 * Works out where a restore reads its archives from and packs that into a request. The constructor
 * settles the mode and then TakeTarget fills the target and the source folder from whatever parts
 * were given; ForArchiveFile bypasses both and reads the file's own folder. TakeArchive may later
 * replace the archive and move the source to where it lies, while mode and group stay. Request
 * copies the state of that moment, so it is to be called after the last pick.
 */
#include "engine/restore/RestoreRequestBuilder.h"

#include <optional>

#include "common/PathText.h"
#include "engine/restore/DriveInfo.h"
#include "platform/core/Drives.h"
#include "projects/archives/ArchiveNames.h"
#include "projects/archives/CBkArchiveIndex.h"
#include "projects/archives/CBkArchiveRecord.h"
#include "projects/archives/CBkProjectArchives.h"
#include "projects/config/CZkBkConfig.h"
#include "projects/filetypes/FileMask.h"
#include "projects/project/CBkProject.h"
#include "projects/tasks/CBkProjectManager.h"
#include "projects/tasks/CBkRunControl.h"

namespace engine {

namespace {

// The mount point of the file system that holds a folder: the drive a restore reads it from.
std::string MountPointOf(const std::string& folder) {
    const std::optional<platform::Drive> drive = platform::FindDrive(folder);
    return drive ? drive->mount.mountPoint : folder;
}

}  // namespace

std::string ArchiveNamePattern(const std::string& projectName) {
    return projectName.empty() ? "*.zip" : projectName + "_*.zip";
}

bool IsArchiveName(const std::string& fileName, const std::string& pattern) {
    return projects::PathMatchSpec(fileName, pattern);
}

// An archive outranks a group when both are given. The mode is set before TakeTarget runs, which
// reads it to build the source folder.
RestoreRequestBuilder::RestoreRequestBuilder(const Start& start)
    : m_mode(start.archive ? RestoreMode::BackupFolder
             : start.group ? RestoreMode::RemovableProject
                           : RestoreMode::RemovableAny),
      m_given(start.archive),
      m_group(start.group) {
    TakeTarget(start);
}

RestoreRequestBuilder RestoreRequestBuilder::ForArchiveFile(const std::string& path) {
    RestoreRequestBuilder builder;
    builder.m_picked = std::make_shared<CBkArchiveRecord>(ArchiveRecordKind::Archive, nullptr, path);
    builder.m_sourcePath = builder.m_picked->GetFolder();
    builder.m_target.iTargetType = projects::TargetType::OtherFolder;
    builder.m_target.sFolder = builder.m_sourcePath;
    return builder;
}

// Where the archives come from: the project's own target, or the configured drives when the
// project takes the default drive or no project is known; in mode 0 the folder of the archive.
void RestoreRequestBuilder::TakeTarget(const Start& start) {
    if (start.archive) {
        const std::shared_ptr<CBkProjectArchives> group = start.archive->GetGroup();
        m_projectName = group ? group->GetName() : projects::ArchiveDisplayName(start.archive->GetPath());
    } else if (start.group) {
        m_projectName = start.group->GetName();
    }
    // Without a manager, a name or a project of that name there is no control, and the target
    // falls back to a removable drive.
    const std::shared_ptr<CBkRunControl> control =
        start.manager && !m_projectName.empty() ? start.manager->FindByName(m_projectName) : nullptr;
    if (control) {
        const CBkProject& project = *control->GetProject();
        m_target = project.Target;
        if (project.bDrvDefaultProp && start.config)
            start.config->CheckDiskDrives(m_target.drive, true);
    } else {
        m_target.iTargetType = projects::TargetType::RemovableDrive;
        if (start.config)
            start.config->CheckDiskDrives(m_target.drive, false);
    }

    // A given archive overrides the type and drive just taken from the project: it is read from
    // the folder it lies in.
    if (start.archive) {
        m_target.iTargetType = projects::TargetType::BackupFolder;
        m_sourcePath = start.archive->GetFolder();
        m_target.drive.Drive = MountPointOf(m_sourcePath);
        GetDriveInfo(m_target.drive);
        return;
    }
    switch (m_target.iTargetType) {
    case projects::TargetType::BackupFolder:
        m_sourcePath = common::AddBackslash(start.index ? start.index->GetFolder() : std::string());
        // For one project the source is its own subfolder, so a project "fotos" is read from
        // "fotos/" below the backup folder.
        if (m_mode == RestoreMode::RemovableProject)
            m_sourcePath += m_projectName + "/";
        break;
    case projects::TargetType::OtherFolder:
        m_sourcePath = common::AddBackslash(m_target.sFolder);
        break;
    case projects::TargetType::RemovableDrive:
        m_sourcePath = common::AddBackslash(m_target.drive.GetCurrentRoot());
        GetDriveInfo(m_target.drive);
        break;
    }
}

std::string RestoreRequestBuilder::NamePattern() const {
    // Mode 0 also gets "*.zip", although its project name is known.
    return ArchiveNamePattern(m_mode == RestoreMode::RemovableProject ? m_projectName : std::string());
}

bool RestoreRequestBuilder::TakeArchive(const std::string& path) {
    // Checked before any member changes, so a refused pick leaves the earlier archive and source
    // standing.
    if (!IsArchiveName(common::GetFileNameExt(path), NamePattern()))
        return false;
    m_sourcePath = common::GetFileDir(path);
    m_picked = std::make_shared<CBkArchiveRecord>(ArchiveRecordKind::Archive, nullptr, path);
    m_picked->Refresh();
    // A target that already is a plain folder stays one wherever the pick lies. Otherwise, off the
    // network, only the drive changes and the target type is kept.
    if (platform::GetDriveType(m_sourcePath) == platform::DriveType::Remote ||
        m_target.iTargetType == projects::TargetType::OtherFolder) {
        m_target.iTargetType = projects::TargetType::OtherFolder;
        m_target.sFolder = m_sourcePath;
    } else {
        m_target.drive.Drive = MountPointOf(m_sourcePath);
        GetDriveInfo(m_target.drive);
    }
    return true;
}

RestoreRequest RestoreRequestBuilder::Request() const {
    RestoreRequest request;
    // Null while no archive was given or picked.
    request.archive = Archive();
    request.projectGroup = m_group;
    request.mode = m_mode;
    request.source = m_target;
    return request;
}

}  // namespace engine
