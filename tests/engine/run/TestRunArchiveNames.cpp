/*
 * Checks the file names a backup run gives its archives, the reading of an owner back out of such
 * a name, and the choice of target kind that decides where archives go. The name tests share one
 * fixed local time, so their expected names can be written out as literals. Most tests walk a
 * table of cases and print the case's values on a mismatch, since one loop body serves every row.
 */
#include <gtest/gtest.h>

#include "engine/run/RunArchiveNames.h"
#include "projects/project/CBkProjectTarget.h"

namespace {

using engine::TargetKind;

// 3 February 2009, 09:05:07 local time.
platform::Time RunTime() { return platform::Time::FromLocal(2009, 2, 3, 9, 5, 7); }

// Both suffixes put the month first: 3 February gives 02032009 and 02-03-2009. Month, day, hour,
// minute and second are all single digits and differ from each other, so a swapped field or a lost
// leading zero changes the text. Only the temporary suffix carries the owner.
TEST(RunArchiveNames, SuffixesCarryTheRunsLocalTime) {
    EXPECT_EQ(engine::TemporaryArchiveSuffix(RunTime(), "1f2e-42-77"), "_t02032009_090507_1f2e-42-77_$$$.zip");
    EXPECT_EQ(engine::FinalArchiveSuffix(RunTime()), "_m02-03-2009_09#05#07.zip");
}

struct NameCase {
    TargetKind kind;
    const char* temporary;
    const char* final;
    // Expected to be filled for the Drive kind alone; LocalDisk also stores below a Docs folder,
    // yet leaves this empty.
    const char* targetFolder;
};

TEST(RunArchiveNames, EachTargetKindKeepsItsArchiveInItsPlace) {
    engine::ArchivePlaces places;
    // The four places differ, so a name built from the wrong one cannot match. Each ends with a
    // slash, as the expected paths show no other separator being added after them.
    places.driveRoot = "/media/ana/STICK/";
    places.folder = "/srv/Bk/";
    places.backupFolder = "/home/ana/.local/share/QuentoBackup/Backup/";
    places.tempFolder = "/tmp/$QuentoBackup/";
    // A Folder target takes the archive directly, while Drive and LocalDisk put it in a folder
    // named after the project. BurnedDisc splits the pair: the temporary archive lies in the temp
    // folder, the final name on the drive.
    const NameCase cases[] = {
        {TargetKind::Folder, "/srv/Bk/Docs_t02032009_090507_T_$$$.zip", "/srv/Bk/Docs_m02-03-2009_09#05#07.zip", ""},
        {TargetKind::Drive, "/media/ana/STICK/Docs/Docs_t02032009_090507_T_$$$.zip",
         "/media/ana/STICK/Docs/Docs_m02-03-2009_09#05#07.zip", "/media/ana/STICK/Docs/"},
        {TargetKind::BurnedDisc, "/tmp/$QuentoBackup/Docs_t02032009_090507_T_$$$.zip",
         "/media/ana/STICK/Docs/Docs_m02-03-2009_09#05#07.zip", ""},
        {TargetKind::LocalDisk, "/home/ana/.local/share/QuentoBackup/Backup/Docs/Docs_t02032009_090507_T_$$$.zip",
         "/home/ana/.local/share/QuentoBackup/Backup/Docs/Docs_m02-03-2009_09#05#07.zip", ""},
    };
    for (const NameCase& c : cases) {
        const engine::ArchiveNames names = engine::MakeArchiveNames(c.kind, "Docs", RunTime(), "T", places);
        EXPECT_EQ(names.temporaryName, c.temporary) << static_cast<int>(c.kind);
        EXPECT_EQ(names.finalName, c.final) << static_cast<int>(c.kind);
        EXPECT_EQ(names.targetFolder, c.targetFolder) << static_cast<int>(c.kind);
    }
}

// Only the project's own temporary archives and their volumes name an owner; the name is taken
// literally.
TEST(RunArchiveNames, TheOwnerOfATemporaryArchiveIsReadFromItsName) {
    // Volume extensions with two and three digits are both accepted. The last two rows each spoil
    // one detail of a valid name: a letter among the date's digits, and a dollar sign too few.
    const std::pair<const char*, const char*> cases[] = {
        {"Docs_t02032009_090507_1f2e-42-77_$$$.zip", "1f2e-42-77"},
        {"Docs_t02032009_090507_1f2e-42-77_$$$.z01", "1f2e-42-77"},
        {"Docs_t02032009_090507_1f2e-42-77_$$$.z100", "1f2e-42-77"},
        {"Docs_t02032009_090507_$$$.zip", ""},                  // a name without an owner
        {"Docs_m02-03-2009_09#05#07.zip", ""},                  // a final name
        {"Docs2_t02032009_090507_1f2e-42-77_$$$.zip", ""},      // another project's
        {"Docs_t0203x009_090507_1f2e-42-77_$$$.zip", ""},
        {"Docs_t02032009_090507_1f2e-42-77_$$.zip", ""},
    };
    for (const auto& [name, owner] : cases)
        EXPECT_EQ(engine::TemporaryArchiveOwner("Docs", name), owner) << name;
    // The star must match only itself: taken as a wildcard, D* would also claim the Dx archive in
    // the next check.
    EXPECT_EQ(engine::TemporaryArchiveOwner("D*", "D*_t02032009_090507_ab-1-2_$$$.zip"), "ab-1-2");
    EXPECT_EQ(engine::TemporaryArchiveOwner("D*", "Dx_t02032009_090507_ab-1-2_$$$.zip"), "");
}

struct KindCase {
    projects::TargetType targetType;
    platform::DriveType driveType;
    int32_t directWrite;
    int32_t autoDetectOff;  // the drive record's "permanent" flag
    TargetKind expected;
};

TEST(RunArchiveNames, TargetKindFollowsTheTargetRecord) {
    using platform::DriveType;
    // The first rows carry drive values that would point to another kind, which shows that the
    // target type is decided before the drive is looked at. The CdRom rows of RemovableDrive cover
    // all four flag combinations, and only 1 with 1 gives Drive.
    const KindCase cases[] = {
        {projects::TargetType::OtherFolder, DriveType::CdRom, 0, 0, TargetKind::Folder},
        {projects::TargetType::BackupFolder, DriveType::Removable, 1, 1, TargetKind::LocalDisk},
        {static_cast<projects::TargetType>(7), DriveType::Removable, 1, 1, TargetKind::LocalDisk},
        {projects::TargetType::RemovableDrive, DriveType::Removable, 1, 0, TargetKind::Drive},
        {projects::TargetType::RemovableDrive, DriveType::Fixed, 0, 0, TargetKind::Drive},
        {projects::TargetType::RemovableDrive, DriveType::Remote, 1, 1, TargetKind::Drive},
        // A disc is burned from a temporary archive unless it is written directly and kept.
        {projects::TargetType::RemovableDrive, DriveType::CdRom, 0, 0, TargetKind::BurnedDisc},
        {projects::TargetType::RemovableDrive, DriveType::CdRom, 1, 0, TargetKind::BurnedDisc},
        {projects::TargetType::RemovableDrive, DriveType::CdRom, 0, 1, TargetKind::BurnedDisc},
        {projects::TargetType::RemovableDrive, DriveType::CdRom, 1, 1, TargetKind::Drive},
    };
    for (const KindCase& c : cases) {
        // A new target for each case keeps fields of the previous row from leaking into the next.
        CBkProjectTarget target;
        target.iTargetType = c.targetType;
        target.drive.DriveType = c.driveType;
        target.drive.DirectWrite = c.directWrite;
        target.drive.AutoDetectOff = c.autoDetectOff;
        EXPECT_EQ(engine::ChooseTargetKind(target), c.expected)
            << static_cast<int>(c.targetType) << " " << static_cast<int>(c.driveType) << " " << c.directWrite << c.autoDetectOff;
    }
}

}  // namespace
