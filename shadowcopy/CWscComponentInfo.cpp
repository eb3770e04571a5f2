#include "shadowcopy/CWscComponentInfo.h"

#include <vector>

bool CWscComponentInfo::IsChildOf(const CWscComponentInfo& other) const {
    if (!logicalPath)
        return false;
    std::string candidate = other.logicalPath ? *other.logicalPath : std::string();
    if (!candidate.empty())
        candidate += '\\';
    if (other.name)
        candidate += *other.name;
    return *logicalPath == candidate;
}

bool CWscComponentInfo::HasSelectableAncestor() const {
    // Two components with an empty name and an empty logical path contain each other: the walk
    // stops when it comes back to a component it has seen.
    std::vector<const CWscComponentInfo*> seen{this};
    for (const CWscComponentInfo* above = m_parent; above; above = above->m_parent) {
        if (above->selectable)
            return true;
        for (const CWscComponentInfo* earlier : seen)
            if (earlier == above)
                return false;
        seen.push_back(above);
    }
    return false;
}

bool CWscComponentInfo::IsIncluded() const { return selectable || !HasSelectableAncestor(); }
