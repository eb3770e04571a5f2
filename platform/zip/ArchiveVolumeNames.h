#pragma once
// The names of a split archive's volumes, numbered as the volume callback numbers them
// (ArchiveVolumeCallback::m_uVolumeNeeded, from 1): volume n is the file beside the archive
// with the extension ".z01" ... ".z99", then ".z100" on. The last volume is written under such
// a name too and takes the archive's own name when the archive is closed; number 0 stands
// for it. Whoever moves volumes away while they are asked for (the engine's target writer)
// names them with these, so that the layer finds them again.

#include <cstdint>
#include <string>

namespace platform {

// ".zip" for 0; ".z" and two digits for 1 to 99; ".z" and the number from 100 on.
std::string ArchiveSplitExt(uint32_t volume);

// The file of volume n beside archivePath: its extension (if any) replaced by ArchiveSplitExt(n);
// archivePath itself for 0.
std::string ArchiveSplitVolumePath(const std::string& archivePath, uint32_t volume);

}  // namespace platform
