#pragma once
// Disks for the spanned archives' tests: one drive path whose disk is changed by the volume
// callback. The disks are folders moved in and out of the drive path, or real ext4 file systems on
// loop devices mounted one after the other at one mount point.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "ZipTestSupport.h"
#include "tests/support/FolderDisks.h"
#include "platform/zip/ArchiveObject.h"

namespace ziptest {

using testsupport::DiskChanger;
using testsupport::FolderDisks;

// Small ext4 images on loop devices, mounted one at a time at the drive path. Everything is
// unmounted and detached on destruction.
class LoopDisks : public DiskChanger {
public:
    explicit LoopDisks(const std::string& root) : DiskChanger(root + "/mnt"), m_root(root) {
        std::filesystem::create_directory(m_drive);
    }
    ~LoopDisks() override {
        if (m_current != 0)
            RunProgram({"umount", m_drive});
        for (const auto& [disk, device] : m_devices)
            RunProgram({"losetup", "-d", device});
    }
    bool Insert(uint32_t disk) override {
        if (m_current != 0 && RunProgram({"umount", m_drive}, &m_error) != 0)
            return false;
        m_current = 0;
        if (!m_devices.count(disk) && !Attach(disk))
            return false;
        if (RunProgram({"mount", "-t", "ext4", m_devices[disk], m_drive}, &m_error) != 0)
            return false;
        m_current = disk;
        return true;
    }
    std::string Device(uint32_t disk) const { return m_devices.at(disk); }
    const std::string& Error() const { return m_error; }

private:
    bool Attach(uint32_t disk) {
        const std::string image = m_root + "/disk" + std::to_string(disk) + ".img";
        std::string device;
        WriteBytes(image, "");
        std::filesystem::resize_file(image, 2 << 20);
        if (RunProgram({"mkfs.ext4", "-q", "-F", "-O", "^has_journal", "-m", "0", image}, &m_error) != 0 ||
            RunProgram({"losetup", "--find", "--show", image}, &device) != 0)
            return false;
        while (!device.empty() && device.back() == '\n')
            device.pop_back();
        m_devices[disk] = device;
        return true;
    }

    std::string m_root;
    std::map<uint32_t, std::string> m_devices;
    std::string m_error;
};

// A callback that inserts the disk asked for.
inline ScriptedVolumes Changer(DiskChanger& disks) {
    return ScriptedVolumes([&disks](const ScriptedVolumes::Request& r) { return disks.Insert(r.volume); });
}

inline void WriteSpanned(DiskChanger& disks, const std::string& root, const Tree& tree, uint64_t volumeSize,
                  platform::ArchiveVolumeCallback& callback) {
    platform::ArchiveObject writer;
    writer.ArchiveSetVolumeCallback(&callback, platform::ArchiveObject::volumeSpanned);
    ASSERT_TRUE(writer.ArchiveOpen(disks.Archive(), platform::ArchiveOpenMode::createSpanned, volumeSize, 0));
    writer.ArchiveSetPassword("pa55 word");
    writer.ArchiveSetEncryption(platform::ArchiveEncryption::aes256);
    for (const auto& [name, content] : tree)
        writer.ArchiveAddFile(root + "/" + name, name, name == "random.bin" ? 0 : -1);
    writer.ArchiveClose();
}

inline Tree ReadSpanned(DiskChanger& disks, const std::string& out, platform::ArchiveVolumeCallback& callback) {
    platform::ArchiveObject reader;
    reader.ArchiveSetVolumeCallback(&callback, 3);
    reader.ArchiveOpen(disks.Archive());
    reader.ArchiveSetPassword("pa55 word");
    for (uint64_t i = 0; i < reader.ArchiveGetEntryCount(); ++i) {
        EXPECT_TRUE(reader.ArchiveTestEntry(i));
        EXPECT_TRUE(reader.ArchiveExtractEntry(i, out));
    }
    return ReadTree(out);
}

}  // namespace ziptest
