/*
 * Copies writer records and works out which component contains which. Both copy operations end in
 * ResolveParents, since the copied parent pointers still lead into the source's list.
 */
#include "shadowcopy/CWscWriterInfo.h"

CWscWriterInfo::CWscWriterInfo(const CWscWriterInfo& other)
    : instanceId(other.instanceId),
      writerId(other.writerId),
      writerName(other.writerName),
      usageType(other.usageType),
      sourceType(other.sourceType),
      components(other.components) {
    ResolveParents();
}

CWscWriterInfo& CWscWriterInfo::operator=(const CWscWriterInfo& other) {
    if (this != &other) {
        instanceId = other.instanceId;
        writerId = other.writerId;
        writerName = other.writerName;
        usageType = other.usageType;
        sourceType = other.sourceType;
        components = other.components;
        ResolveParents();
    }
    return *this;
}

void CWscWriterInfo::ResolveParents() {
    for (CWscComponentInfo& child : components) {
        child.m_parent = nullptr;
        for (const CWscComponentInfo& candidate : components) {
            // A component with an empty logical path and no name would match itself, hence the
            // identity test.
            if (&candidate != &child && child.IsChildOf(candidate)) {
                child.m_parent = &candidate;
                break;
            }
        }
    }
}
