/*
 * Builds the drive list from sysfs alone: it collects the block devices named sr plus a number,
 * sorts them by that number and joins the vendor and model attributes into a description. A
 * directory that cannot be opened gives an empty list, and an unreadable attribute counts as
 * empty.
 */
#include "platform/burn/DiscDevices.h"

#include "platform/core/FileUtil.h"
#include "platform/core/TextParts.h"

#include <algorithm>
#include <filesystem>

namespace platform {

namespace {

std::string ReadAttribute(const std::string& path) {
    const Result<std::string> content = ReadWholeFile(path);
    return content ? Trimmed(*content) : std::string();
}

int DriveNumber(const std::string& name) {
    return std::atoi(name.c_str() + 2);
}

}  // namespace

std::vector<DiscDevice> ListDiscDevices(const SystemTree& tree) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(tree.Path("/sys/class/block"), ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 2 && name.compare(0, 2, "sr") == 0 &&
            name.find_first_not_of("0123456789", 2) == std::string::npos)
            names.push_back(name);
    }
    // Compared as numbers, since as text sr10 would come before sr2.
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return DriveNumber(a) < DriveNumber(b); });
    std::vector<DiscDevice> devices;
    for (const std::string& name : names) {
        const std::string device = tree.Path("/sys/class/block/" + name + "/device/");
        std::string description = ReadAttribute(device + "vendor");
        const std::string model = ReadAttribute(device + "model");
        if (!model.empty())
            description += (description.empty() ? "" : " ") + model;
        // Without vendor and model the device path serves as the name, so that it is not left
        // empty.
        devices.push_back({"/dev/" + name, description.empty() ? "/dev/" + name : description});
    }
    return devices;
}

}  // namespace platform
