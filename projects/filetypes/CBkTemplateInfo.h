#pragma once
// One project type of the configuration: a template file of the Plugin folder, by its header.

#include <cstdint>
#include <string>

struct CBkTemplateInfo {
    std::string Path;
    std::string Description;
    uint16_t Flags = 0;  // CBkProjectTemplate::kHasIncludeTypes, kHasExcludeTypes

    bool operator==(const CBkTemplateInfo&) const = default;
};
