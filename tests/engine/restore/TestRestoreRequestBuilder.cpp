// The request the restore window and the restore without windows both build: what a restore starts
// from gives its mode, its project and the place its chain is read from; an archive picked by hand
// must fit the mode's name pattern and moves the source to its folder.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "engine/restore/RestoreRequestBuilder.h"
#include "platform/core/Drives.h"
#include "projects/archives/CBkArchiveIndex.h"
#include "projects/archives/CBkArchiveRecord.h"
#include "projects/archives/CBkProjectArchives.h"
#include "projects/tasks/CBkRunStarter.h"
#include "tests/engine/run/RunHome.h"

namespace {

using engine::RestoreMode;
using engine::RestoreRequestBuilder;
using projects::TargetType;

constexpr const char* kArchiveTime = "_m12-13-2026_10#00#00.zip";

// Nothing runs here: the manager only tells the builder where each project's archives go.
class NoRuns : public CBkRunStarter {
public:
    platform::ThreadHandle StartRun(CBkRunRequest) override { return {}; }
};

// A program home with four projects, one per kind of target: "Docs" (the backup folder), "Share"
// (another folder), "Stick" (a drive of its own) and "Default" (the configured default drive, its
// own drive no longer configured); two configured drives, "default" the preferred one; and one
// archive of "Share" listed in the backup folder's index.
class BuilderHome {
public:
    BuilderHome() {
        home.config.DiskDrives = {CDiskDrive{Place("stick"), platform::DriveType::Removable, 0, 1, 1, 0},
                                  CDiskDrive{Place("default"), platform::DriveType::Removable, 0, 1, 1, 0}};
        home.config.DefDrvLetter = Place("default");
        home.OpenManager(runs);
        home.AddProject("Docs");
        home.AddProject("Share", [&](CBkProject& project) {
            project.Target.iTargetType = TargetType::OtherFolder;
            project.Target.sFolder = Place("share");
        });
        home.AddProject("Stick", [&](CBkProject& project) {
            project.Target.iTargetType = TargetType::RemovableDrive;
            project.Target.drive.Drive = Place("stick");
        });
        home.AddProject("Default", [&](CBkProject& project) {
            project.Target.iTargetType = TargetType::RemovableDrive;
            project.Target.drive.Drive = "/media/gone";
            project.bDrvDefaultProp = true;
        });
        index.Load();
        const std::string archive = home.dir.WriteFile("Backup/Share/Share" + std::string(kArchiveTime), "not read");
        EXPECT_TRUE(index.AddArchive("Share", archive));
        shareArchive = index.GetProject("Share", false)->FindArchive(archive);
    }

    // A folder of the home, without a trailing "/".
    std::string Place(const std::string& name) const { return home.dir / name; }
    RestoreRequestBuilder::Start StartWith(std::shared_ptr<CBkArchiveRecord> archive,
                                           std::shared_ptr<CBkProjectArchives> group) {
        return {home.manager.get(), &home.config, &index, std::move(archive), std::move(group)};
    }
    std::shared_ptr<CBkProjectArchives> Group(const std::string& name) { return index.GetProject(name, true); }

    testsupport::RunHome home;
    NoRuns runs;
    CBkArchiveIndex index{&home.config};
    std::shared_ptr<CBkArchiveRecord> shareArchive;
};

TEST(RestoreRequestBuilder, WhatARestoreStartsFromGivesItsModeProjectAndSource) {
    enum class Given { ListedArchive, LoneArchive, Group, Nothing };
    struct Case {
        const char* what;
        Given given;
        const char* project;  // the group's, or the lone archive's folder
        RestoreMode mode;
        const char* projectName;
        TargetType target;
        const char* source;  // inside the home
        const char* drive;   // the target's drive inside the home, when it is one of the home's
    };
    const Case cases[] = {
        {"an archive of the index: its folder, whatever the project's target", Given::ListedArchive, "Share",
         RestoreMode::BackupFolder, "Share", TargetType::BackupFolder, "Backup/Share/", nullptr},
        {"an archive of no group: the project named by its file", Given::LoneArchive, "Lost",
         RestoreMode::BackupFolder, "Lost", TargetType::BackupFolder, "Lost/", nullptr},
        {"a project in the backup folder: its folder there", Given::Group, "Docs", RestoreMode::RemovableProject,
         "Docs", TargetType::BackupFolder, "Backup/Docs/", nullptr},
        {"a project in another folder: that folder", Given::Group, "Share", RestoreMode::RemovableProject, "Share",
         TargetType::OtherFolder, "share/", nullptr},
        {"a project on a drive of its own: that drive", Given::Group, "Stick", RestoreMode::RemovableProject,
         "Stick", TargetType::RemovableDrive, "stick/", "stick"},
        {"a project on the default drive: the configured default", Given::Group, "Default",
         RestoreMode::RemovableProject, "Default", TargetType::RemovableDrive, "default/", "default"},
        {"a group with no project: the configured default drive", Given::Group, "Gone",
         RestoreMode::RemovableProject, "Gone", TargetType::RemovableDrive, "default/", "default"},
        {"nothing: any project's archives on the default drive", Given::Nothing, "", RestoreMode::RemovableAny, "",
         TargetType::RemovableDrive, "default/", "default"},
    };
    BuilderHome m;  // the builder changes nothing in it
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::shared_ptr<CBkArchiveRecord> archive;
        std::shared_ptr<CBkProjectArchives> group;
        if (c.given == Given::ListedArchive)
            archive = m.shareArchive;
        if (c.given == Given::LoneArchive)
            archive = std::make_shared<CBkArchiveRecord>(
                ArchiveRecordKind::Archive, nullptr,
                m.home.dir.WriteFile(std::string(c.project) + "/" + c.project + kArchiveTime, "not read"));
        if (c.given == Given::Group)
            group = m.Group(c.project);

        const RestoreRequestBuilder builder(m.StartWith(archive, group));
        EXPECT_EQ(builder.Mode(), c.mode);
        EXPECT_EQ(builder.ProjectName(), c.projectName);
        EXPECT_EQ(builder.Target().iTargetType, c.target);
        EXPECT_EQ(builder.SourcePath(), m.Place(c.source));
        if (c.drive) {
            EXPECT_EQ(builder.Target().drive.Drive, m.Place(c.drive));
        }
        EXPECT_EQ(builder.Archive(), archive);
        EXPECT_EQ(builder.NamePattern(), c.mode == RestoreMode::RemovableProject ? c.project + std::string("_*.zip")
                                                                                  : std::string("*.zip"));

        const engine::RestoreRequest request = builder.Request();
        EXPECT_EQ(request.mode, c.mode);
        EXPECT_EQ(request.archive, archive);
        EXPECT_EQ(request.projectGroup, group);
        EXPECT_EQ(request.source, builder.Target());
    }
}

TEST(RestoreRequestBuilder, AnArchivePickedByHandMustFitTheModeAndMovesTheSource) {
    struct Case {
        const char* what;
        const char* group;  // null: no project given (any project's archives)
        const char* file;
        bool taken;
        TargetType target;  // after the pick
    };
    const Case cases[] = {
        {"the project's archive", "Docs", "Docs_m12-14-2026_10#00#00.zip", true, TargetType::BackupFolder},
        {"its name in other case", "Docs", "DOCS_m12-14-2026_10#00#00.ZIP", true, TargetType::BackupFolder},
        {"another project's archive", "Docs", "Other_m12-14-2026_10#00#00.zip", false, TargetType::BackupFolder},
        {"the project's name alone", "Docs", "Docs.zip", false, TargetType::BackupFolder},
        {"any project's archive", nullptr, "Other_m12-14-2026_10#00#00.zip", true, TargetType::RemovableDrive},
        {"not an archive", nullptr, "notes.txt", false, TargetType::RemovableDrive},
        {"a project in another folder: the picked folder is read", "Share", "Share_m12-14-2026_10#00#00.zip", true,
         TargetType::OtherFolder},
        {"a project on a drive: the drive that holds the pick", "Stick", "Stick_m12-14-2026_10#00#00.zip", true,
         TargetType::RemovableDrive},
    };
    BuilderHome m;  // the builder changes nothing in it
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::shared_ptr<CBkProjectArchives> group = c.group ? m.Group(c.group) : nullptr;
        RestoreRequestBuilder builder(m.StartWith(nullptr, group));
        const CBkProjectTarget before = builder.Target();
        const std::string sourceBefore = builder.SourcePath();
        const std::string picked = m.home.dir.WriteFile(std::string("picked/") + c.file, "not read");

        EXPECT_EQ(builder.TakeArchive(picked), c.taken);
        EXPECT_EQ(builder.Target().iTargetType, c.target);
        const engine::RestoreRequest request = builder.Request();
        EXPECT_EQ(request.projectGroup, group);
        EXPECT_EQ(request.source, builder.Target());
        if (!c.taken) {
            EXPECT_EQ(builder.Archive(), nullptr);
            EXPECT_EQ(builder.SourcePath(), sourceBefore);
            EXPECT_EQ(builder.Target(), before);
            continue;
        }
        ASSERT_NE(builder.Archive(), nullptr);
        EXPECT_EQ(builder.Archive()->GetPath(), picked);
        EXPECT_EQ(request.archive, builder.Archive());
        EXPECT_EQ(builder.SourcePath(), m.Place("picked/"));
        if (c.target == TargetType::OtherFolder) {
            EXPECT_EQ(builder.Target().sFolder, m.Place("picked/"));
        } else {
            EXPECT_EQ(builder.Target().drive.Drive, platform::FindDrive(m.Place("picked"))->mount.mountPoint);
        }
    }
}

// A pick replaces the archive the restore was started with; a refused one keeps it.
TEST(RestoreRequestBuilder, APickReplacesTheGivenArchive) {
    BuilderHome m;
    RestoreRequestBuilder builder(m.StartWith(m.shareArchive, nullptr));
    EXPECT_FALSE(builder.TakeArchive(m.home.dir.WriteFile("picked/notes.txt", "x")));
    EXPECT_EQ(builder.Request().archive, m.shareArchive);
    const std::string picked = m.home.dir.WriteFile("picked/Share_m12-14-2026_10#00#00.zip", "not read");
    ASSERT_TRUE(builder.TakeArchive(picked));
    EXPECT_EQ(builder.Request().archive->GetPath(), picked);
    EXPECT_EQ(builder.Request().mode, RestoreMode::BackupFolder);
}

// The restore of one archive file without windows: its folder is read as a folder, any project's.
TEST(RestoreRequestBuilder, AnArchiveFileIsReadFromItsFolder) {
    testsupport::TempDir dir;
    const std::string path = dir.WriteFile("Docs" + std::string(kArchiveTime), "not read");
    const RestoreRequestBuilder builder = RestoreRequestBuilder::ForArchiveFile(path);
    EXPECT_EQ(builder.Mode(), RestoreMode::RemovableAny);
    EXPECT_EQ(builder.ProjectName(), "");
    EXPECT_EQ(builder.SourcePath(), dir.Path() + "/");
    EXPECT_EQ(builder.Target().iTargetType, TargetType::OtherFolder);
    EXPECT_EQ(builder.Target().sFolder, dir.Path() + "/");
    const engine::RestoreRequest request = builder.Request();
    ASSERT_NE(request.archive, nullptr);
    EXPECT_EQ(request.archive->GetPath(), path);
    EXPECT_EQ(request.projectGroup, nullptr);
    EXPECT_EQ(request.source, builder.Target());
}

}  // namespace
