#pragma once
// One configured disk drive that may serve as a backup target. A drive is named by its mount
// point ("/media/anna/STICK"); a removable medium whose mount point follows its label may instead
// be named by its device ("/dev/sdb1") and is then found at its current mount point each time.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Drives.h"

struct CDiskDrive {
    std::string Drive;      // mount point or device; "?" when a stored item named none
    platform::DriveType DriveType = platform::DriveType::Unknown;  // removable, fixed, remote or CD/DVD
    int64_t Size = 0;       // capacity in bytes
    int32_t DirectWrite = 0;    // nonzero: archives are written directly to the medium
    int32_t AutoDetectOff = 0;  // 0: found by detection and rebuilt at every detection; else the user's entry
    int32_t Disabled = 0;       // nonzero: not offered as a target

    // The stored form "drive;type;size;direct write;auto-detect off;disabled".
    std::string ToText() const;
    // Reads the stored form; missing numbers read as 0. The five numbers are taken from the end,
    // so a mount point that holds ";" survives.
    static CDiskDrive FromText(std::string_view text);

    // The file system mounted now at a mount point, or from a device ("/dev/sdb1", or a link to it
    // such as /dev/disk/by-label/STICK); nothing when it is not mounted. Never the file system that
    // merely holds the path.
    static std::optional<platform::Drive> FindMounted(const std::string& drive);
    // Where the drive is mounted now: the mount point of a device entry, or the entry itself;
    // empty when a device entry is not mounted, or when the entry is not an absolute path.
    std::string GetCurrentRoot() const;
    // What the drive is named by in messages: its mount point or device.
    const std::string& Name() const { return Drive; }

    bool operator==(const CDiskDrive&) const = default;
};
