/*
 * Chooses the kind of target from the project's settings and builds the temporary and final
 * archive paths for that kind. Both names come from the same run time and project name, so they
 * stay a pair. TemporaryArchiveOwner reads back what TemporaryArchiveSuffix wrote, so the two must
 * change together.
 */
#include "engine/run/RunArchiveNames.h"

#include <cctype>
#include <string_view>

#include "platform/core/Drives.h"
#include "projects/project/CBkProjectTarget.h"

namespace engine {

TargetKind ChooseTargetKind(const CBkProjectTarget& target) {
    if (target.iTargetType == projects::TargetType::OtherFolder)
        return TargetKind::Folder;
    if (target.iTargetType != projects::TargetType::RemovableDrive)
        return TargetKind::LocalDisk;
    const CDiskDrive& drive = target.drive;
    // A disc written directly and kept (auto-detection off) is written like a removable disk.
    if (drive.DriveType == platform::DriveType::CdRom &&
        (drive.DirectWrite == 0 || drive.AutoDetectOff == 0))
        return TargetKind::BurnedDisc;
    return TargetKind::Drive;
}

namespace {

constexpr std::string_view kTemporaryMark = "_$$$.";
// Eight date digits, an underscore and six time digits; TemporaryArchiveOwner finds the tag by
// this length.
constexpr size_t kTimeSize = 15;  // "%m%d%Y_%H%M%S"

}  // namespace

std::string TemporaryArchiveSuffix(platform::Time runTime, const std::string& ownerTag) {
    return runTime.Format("_t%m%d%Y_%H%M%S") + "_" + ownerTag + "_$$$.zip";
}

// Checks the name from left to right by position. For project "Docs",
// "Docs_t03152024_101500_ab12_$$$.zip" has its time at 6 to 20, an underscore at 21 and its tag
// from 22 up to the mark, which gives "ab12". The mark ends at the dot, so a volume ending in
// ".z01" gives the same tag.
std::string TemporaryArchiveOwner(const std::string& projectName, const std::string& fileName) {
    const std::string start = projectName + "_t";
    // The length test keeps the indexing below, up to the underscore after the time, inside the
    // name.
    if (!fileName.starts_with(start) || fileName.size() < start.size() + kTimeSize + 1)
        return std::string();
    for (size_t i = 0; i < kTimeSize; ++i) {
        const char c = fileName[start.size() + i];
        if (i == 8 ? c != '_' : !std::isdigit(static_cast<unsigned char>(c)))
            return std::string();
    }
    const size_t tagStart = start.size() + kTimeSize + 1;
    if (fileName[tagStart - 1] != '_')
        return std::string();
    const size_t mark = fileName.find(kTemporaryMark, tagStart);
    if (mark == std::string::npos || mark == tagStart)
        return std::string();
    return fileName.substr(tagStart, mark - tagStart);
}

std::string FinalArchiveSuffix(platform::Time runTime) { return runTime.Format("_m%m-%d-%Y_%H#%M#%S.zip"); }

ArchiveNames MakeArchiveNames(TargetKind kind, const std::string& projectName, platform::Time runTime,
                              const std::string& ownerTag, const ArchivePlaces& places) {
    const std::string temporary = projectName + TemporaryArchiveSuffix(runTime, ownerTag);
    const std::string final = projectName + FinalArchiveSuffix(runTime);
    ArchiveNames names;
    switch (kind) {
    case TargetKind::Folder:
        names.temporaryName = places.folder + temporary;
        names.finalName = places.folder + final;
        break;
    case TargetKind::BurnedDisc:
        // The file name is appended as it is, so tempFolder must end with "/" like the other
        // places. Only this kind has its two names under different places, as burning brings the
        // archive to the disc.
        names.temporaryName = places.tempFolder + temporary;
        names.finalName = places.driveRoot + projectName + "/" + final;
        break;
    case TargetKind::Drive:
        names.targetFolder = places.driveRoot + projectName + "/";
        names.temporaryName = names.targetFolder + temporary;
        names.finalName = names.targetFolder + final;
        break;
    case TargetKind::LocalDisk:
        names.temporaryName = places.backupFolder + projectName + "/" + temporary;
        names.finalName = places.backupFolder + projectName + "/" + final;
        break;
    }
    return names;
}

}  // namespace engine
