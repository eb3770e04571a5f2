#include "platform/burn/DiscRecorder.h"

namespace platform {

DiscMediaType MediaTypeFromProfile(int profile) {
    switch (profile) {
    case 0x08: return DiscMediaType::CdRom;
    case 0x09: return DiscMediaType::CdR;
    case 0x0a: return DiscMediaType::CdRw;
    case 0x10: return DiscMediaType::DvdRom;
    case 0x11:  // sequential recording
    case 0x15:  // dual layer, sequential
    case 0x16:  // dual layer, jump recording
        return DiscMediaType::DvdR;
    case 0x12:
    case 0xffff:  // a file standing for a disc: random access and rewritable, as DVD-RAM
        return DiscMediaType::DvdRam;
    case 0x13: return DiscMediaType::DvdRwRestricted;
    case 0x14: return DiscMediaType::DvdRwSequential;
    case 0x17: return DiscMediaType::DvdRwDualLayer;
    case 0x1a:
    case 0x2a:  // dual layer
        return DiscMediaType::DvdPlusRw;
    case 0x1b: return DiscMediaType::DvdPlusR;
    case 0x2b: return DiscMediaType::DvdPlusRDualLayer;
    case 0x20: return DiscMediaType::DdCdRom;
    case 0x21: return DiscMediaType::DdCdR;
    case 0x22: return DiscMediaType::DdCdRw;
    default: return DiscMediaType::Unknown;
    }
}

}  // namespace platform
