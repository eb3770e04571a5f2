#pragma once
// Whether this process has a shared library mapped, by its file name ("libcurl.so", any version):
// for the tests that check a library is loaded only once it is needed. Unreadable maps read as
// "not mapped", so that a test that also expects it mapped afterwards cannot pass on them.

#include <string>

#include "platform/core/FileUtil.h"

namespace testsupport {

inline bool LibraryMapped(const std::string& fileName) {
    const platform::Result<std::string> maps = platform::ReadWholeFile("/proc/self/maps");
    return maps && maps->find("/" + fileName) != std::string::npos;
}

}  // namespace testsupport
