#pragma once
// The texts of the CD/DVD messages and of the media windows: media type names, the recording
// kit's error texts, drive sizes, and the picture that stands for a drive's type.

#include "platform/core/Drives.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace engine {

// The name of a media type code (platform::DiscMediaType): "CD-R", "DVD+RW" ..., "NA" for a
// code without a name.
void GetMediaTypeName(uint8_t mediaType, std::string* name);

// The codes whose texts the program holds, in the order of their texts: the kit's own codes 0 to
// 5, then 247 SCSI additional sense codes ASC x 256 + ASCQ in ascending order.
extern const std::array<int, 253> kBurnErrorCodes;

// The text of a kit error code: empty for a code the program holds no text for (or when the
// program's texts are missing), "NA" when its text is missing from the text table, "NF" when the
// table is damaged.
void GetBurnErrorText(int code, std::string* text);
// The same lookup in a given enciphered table and key.
std::string LookUpBurnErrorText(int code, std::span<const uint8_t> table, std::span<const uint8_t> key);

// A size as the media windows show it: "650.0 MB  (681 574 400 bytes)".
std::string FormatDriveSpace(uint64_t bytes);

// The picture of a drive type in the media windows' picture lists: removable 0, fixed 1,
// CD/DVD 2, remote 3, RAM disk 4, an undetermined drive or a path without a drive 5.
int DriveImageIndex(platform::DriveType type);

}  // namespace engine
