/*
 * Turns a drive record into one line of text and back, and finds where the drive it names is
 * mounted at the moment. The record keeps no mount state: for a device entry GetCurrentRoot asks
 * FindMounted on each call, and FindMounted rejects a file system that only contains the named
 * path.
 */
#include "projects/config/CDiskDrive.h"

#include <vector>

#include "common/PathText.h"
#include "common/SizeDateText.h"

std::string CDiskDrive::ToText() const {
    return Drive + ";" + std::to_string(static_cast<int>(DriveType)) + ";" + std::to_string(Size) + ";" +
           std::to_string(DirectWrite) + ";" + std::to_string(AutoDetectOff) + ";" + std::to_string(Disabled);
}

CDiskDrive CDiskDrive::FromText(std::string_view text) {
    constexpr size_t kNumbers = 5;
    std::vector<std::string_view> numbers;
    std::string_view drive = text;
    // Count the separators first: with all five present, the drive is everything before them.
    size_t separators = 0;
    for (char c : text)
        separators += c == ';';
    if (separators >= kNumbers) {
        size_t end = text.size();
        for (size_t i = 0; i < kNumbers; ++i) {
            // Searching back from end - 1 skips the separator found last. "/mnt/a;b;2;100;1;0;0"
            // yields 0, 0, 1, 100 and 2, each put in front of the others, and leaves "/mnt/a;b" as
            // the drive.
            const size_t pos = text.rfind(';', end - 1);
            numbers.insert(numbers.begin(), text.substr(pos + 1, end - pos - 1));
            end = pos;
        }
        drive = text.substr(0, end);
    } else {
        size_t start = text.find(';');
        drive = text.substr(0, start);
        while (start != std::string_view::npos) {
            const size_t next = text.find(';', start + 1);
            numbers.push_back(text.substr(start + 1, next == std::string_view::npos ? next : next - start - 1));
            start = next;
        }
    }
    // A short item such as "/mnt/usb;2;100" gave two numbers; the other three become empty texts
    // here, which read as 0.
    numbers.resize(kNumbers);
    CDiskDrive record;
    record.Drive = drive.empty() ? "?" : std::string(drive);
    record.DriveType = static_cast<platform::DriveType>(common::StrToIntDef(numbers[0], 0));
    record.Size = common::StrToInt64Def(numbers[1], 0);
    record.DirectWrite = common::StrToIntDef(numbers[2], 0);
    record.AutoDetectOff = common::StrToIntDef(numbers[3], 0);
    record.Disabled = common::StrToIntDef(numbers[4], 0);
    return record;
}

std::optional<platform::Drive> CDiskDrive::FindMounted(const std::string& drive) {
    if (drive.empty() || drive.front() != '/')
        return std::nullopt;
    std::optional<platform::Drive> found = platform::FindDrive(drive);
    if (!found)
        return std::nullopt;
    const std::string& mountPoint = found->mount.mountPoint;
    if (drive.rfind("/dev/", 0) == 0) {
        // Found as a device, the mount lies elsewhere; found as a path, it is the one holding /dev.
        if (platform::IsPathInside(drive, mountPoint))
            return std::nullopt;
    } else if (mountPoint != common::RemoveBackslash(drive) && !(mountPoint == "/" && drive == "/")) {
        // "/media/anna/STICK/old" ends here while only "/media/anna/STICK" is mounted, since the
        // mount point has to be the path itself, a trailing slash aside.
        return std::nullopt;
    }
    return found;
}

std::string CDiskDrive::GetCurrentRoot() const {
    // Anything but an absolute path ("?" of a damaged item) names no place at all.
    if (Drive.empty() || Drive.front() != '/')
        return std::string();
    // A mount point is returned as stored, mounted or not; a caller that needs it mounted has to
    // ask FindMounted.
    if (Drive.rfind("/dev/", 0) != 0)
        return Drive;
    const std::optional<platform::Drive> drive = FindMounted(Drive);
    return drive ? drive->mount.mountPoint : std::string();
}
