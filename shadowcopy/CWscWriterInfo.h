#pragma once
// What the snapshot service reported about one writer: its identity and its components, each
// knowing the component that contains it.

#include <array>
#include <cstdint>
#include <list>

#include "shadowcopy/CWscComponentInfo.h"

enum class WscUsageType : int32_t { Undefined = 0 };
enum class WscSourceType : int32_t { Undefined = 0 };

class CWscWriterInfo {
public:
    using Id = std::array<uint8_t, 16>;

    CWscWriterInfo() = default;
    virtual ~CWscWriterInfo() = default;
    // A copy's components point to the copy's own records, never to the original's.
    CWscWriterInfo(const CWscWriterInfo& other);
    CWscWriterInfo& operator=(const CWscWriterInfo& other);

    // Sets each component's parent: the first other component of this writer, in list order, that
    // it is a child of; none when no component matches.
    void ResolveParents();

    Id instanceId{};
    Id writerId{};
    WscText writerName;
    WscUsageType usageType = WscUsageType::Undefined;
    WscSourceType sourceType = WscSourceType::Undefined;
    // A list, so that the records never move while parents point at them.
    std::list<CWscComponentInfo> components;
};
