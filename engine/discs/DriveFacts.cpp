/*
 * Turns a drive's root or disc device into the texts and picture number the erase and clear
 * windows show, with one lookup deciding whether a volume label is added.
 */
#include "engine/discs/DriveFacts.h"

#include "common/FilesFolders.h"
#include "engine/discs/DiscTexts.h"

namespace engine {

namespace {

// Position 0 makes rfind a prefix test: "/dev/sr0" matches, "/media/dev/sr0" does not.
bool NamesDiscDevice(const std::string& text) {
    return text.rfind("/dev/sr", 0) == 0;
}

}  // namespace

DriveFacts DescribeDrive(const std::string& drive) {
    DriveFacts facts;
    facts.driveText = drive;
    std::optional<platform::Drive> found;
    if (NamesDiscDevice(drive)) {
        // Only a disc mounted from the device counts, not the folder /dev that holds its node.
        found = platform::FindDrive(drive);
        if (found && found->device != drive)
            found.reset();
        // A disc drive with nothing mounted is not found, yet it still shows as a CD drive,
        // without a label.
        facts.type = found ? found->type : platform::DriveType::CdRom;
    } else {
        facts.type = platform::GetDriveType(drive);
        if (facts.type != platform::DriveType::NoRootDir)
            found = platform::FindDrive(drive);
    }
    platform::VolumeId volume;
    if (found && !found->device.empty() && platform::ReadVolumeId(found->device, volume))
        facts.driveText += " [" + volume.label + "]";
    facts.typeName = common::GetDriveTypeName(static_cast<int>(facts.type));
    facts.imageIndex = DriveImageIndex(facts.type);
    return facts;
}

std::string SpaceText(bool known, uint64_t bytes) {
    return known ? FormatDriveSpace(bytes) : "Unknown size";
}

}  // namespace engine
