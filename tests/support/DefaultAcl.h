#pragma once
// A default ACL on a folder, for the tests of how files made below one get their modes.

#include <sys/xattr.h>

#include <cstdint>
#include <string>

namespace testsupport {

// A default ACL on `folder` that gives the owner and the group everything and others nothing: a
// file made below it gets no bit for others whatever mode it is made with. errno when refused.
inline bool SetDefaultAclWithoutOthers(const std::string& folder) {
    struct Entry {
        uint16_t tag;
        uint16_t perm;
        uint32_t id;
    };
    struct Acl {
        uint32_t version = 2;
        Entry entries[3] = {{0x01, 7, UINT32_MAX}, {0x04, 7, UINT32_MAX}, {0x20, 0, UINT32_MAX}};
    } acl;
    return setxattr(folder.c_str(), "system.posix_acl_default", &acl, sizeof acl, 0) == 0;
}

}  // namespace testsupport
