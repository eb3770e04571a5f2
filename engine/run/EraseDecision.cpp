/*
 * Decides from plain facts whether a medium is kept, erased, asked about or refused, without
 * touching the medium itself. Both decisions run as a chain of early returns, so the order of the
 * tests sets which rule wins. The cases that need no erase come first, and the erase setting and
 * the unattended flag settle what is left.
 */
#include "engine/run/EraseDecision.h"

namespace engine {

namespace {

using platform::DiscMediaType;

bool IsWriteOnce(DiscMediaType type) {
    return type == DiscMediaType::CdR || type == DiscMediaType::DvdR || type == DiscMediaType::DvdPlusR ||
           type == DiscMediaType::DvdPlusRDualLayer || type == DiscMediaType::DdCdR;
}

// Relies on the enumerators' order: a type inserted between these two would count as DVD-RAM or
// DVD-RW.
bool IsDvdRamOrRw(DiscMediaType type) { return type >= DiscMediaType::DvdRam && type <= DiscMediaType::DvdRwDualLayer; }

}  // namespace

EraseChoice DecideRemovableErase(const RemovableEraseFacts& facts) {
    if (!facts.directWrite || facts.driveType == platform::DriveType::Fixed ||
        facts.driveType == platform::DriveType::Remote)
        return EraseChoice::Keep;
    if (facts.eraseSetting != projects::EraseDisk::Ask && facts.eraseSetting != projects::EraseDisk::Always)
        return EraseChoice::Keep;
    // Files on a disk that still has room are written beside: nothing forces an erase.
    if (facts.eraseSetting == projects::EraseDisk::Ask && facts.unattended)
        return EraseChoice::Keep;
    if (facts.empty)
        return EraseChoice::Keep;
    return facts.eraseSetting == projects::EraseDisk::Always ? EraseChoice::Erase : EraseChoice::Ask;
}

bool NeedsFormat(DiscMediaType type, int64_t capacity) {
    return type == DiscMediaType::DvdPlusRw || (IsDvdRamOrRw(type) && capacity < 4700000000);
}

EraseChoice DecideDiscErase(const DiscEraseFacts& facts) {
    if (facts.eraseSetting != projects::EraseDisk::Ask && facts.eraseSetting != projects::EraseDisk::Always)
        return EraseChoice::Keep;
    const DiscMediaType type = facts.mediaType;
    // A write-once disc cannot be erased.
    if (IsWriteOnce(type))
        return EraseChoice::Keep;
    const bool format = NeedsFormat(type, facts.capacity);
    // Equal sizes mean a blank disc, which is kept unless it needs formatting: a blank DvdRam of
    // 4,700,000,000 bytes stops here, one of 4,699,999,999 goes on and, at Ask in an unattended
    // run, ends as Refuse.
    if (facts.freeSpace == facts.capacity) {
        if (type == DiscMediaType::CdRw || ((IsDvdRamOrRw(type) || type == DiscMediaType::DvdPlusRw) && !format))
            return EraseChoice::Keep;
    }
    if (!facts.mediumFlag && type == DiscMediaType::CdRw)
        return EraseChoice::Keep;
    if (facts.eraseSetting == projects::EraseDisk::Always)
        return EraseChoice::Erase;
    // With the setting at "ask", a disc that must be formatted is asked about too.
    if (facts.unattended)
        return format ? EraseChoice::Refuse : EraseChoice::Keep;
    return EraseChoice::Ask;
}

}  // namespace engine
