#pragma once
// What the snapshot service reported about one component of a writer, and the rule by which a
// whole-volume backup names it: every selectable component, and every component that no selectable
// component contains (one inside a selectable component comes along with it).
//
// Which component contains which is not reported: it follows from the logical paths (a component
// whose logical path is "Databases\Main" lies inside the one named "Main" at "Databases").

#include <cstdint>
#include <memory>
#include <string>

class CWscWriterInfo;

// The component kinds as the service numbers them.
enum class WscComponentType : int32_t { Undefined = 0, Database = 1, FileGroup = 2 };

// A text as reported, shared between copies of a record; null when the service gave none.
using WscText = std::shared_ptr<const std::string>;

class CWscComponentInfo {
public:
    CWscComponentInfo() = default;
    virtual ~CWscComponentInfo() = default;
    CWscComponentInfo(const CWscComponentInfo&) = default;
    CWscComponentInfo& operator=(const CWscComponentInfo&) = default;

    // True when this record's logical path is exactly the other's logical path, a backslash (left
    // out when that path is empty or null) and the other's name. Case matters; a null logical path
    // matches nothing.
    bool IsChildOf(const CWscComponentInfo& other) const;
    // True when some component above this one is selectable.
    bool HasSelectableAncestor() const;
    // Whether a whole-volume backup names this component.
    bool IsIncluded() const;

    const CWscComponentInfo* GetParent() const { return m_parent; }

    WscComponentType type = WscComponentType::Undefined;
    WscText logicalPath;
    WscText name;
    WscText caption;
    bool restoreMetadata = false;
    bool notifyOnBackupComplete = false;
    bool selectable = false;

private:
    friend class CWscWriterInfo;
    // The component that contains this one, in the same writer record; set by ResolveParents.
    const CWscComponentInfo* m_parent = nullptr;
};
