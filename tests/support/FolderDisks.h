#pragma once
// Disks of a removable drive played by folders: one drive path, and Insert moves the folder of
// the disk asked for into it (the one in the drive goes back to its shelf). The spanned archives'
// tests change disks this way without root.

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>

namespace testsupport {

// One drive path; Insert puts disk n (1 first, empty when new) in the drive.
class DiskChanger {
public:
    explicit DiskChanger(std::string drive) : m_drive(std::move(drive)) {}
    virtual ~DiskChanger() = default;
    virtual bool Insert(uint32_t disk) = 0;
    const std::string& Drive() const { return m_drive; }
    std::string Archive() const { return m_drive + "/backup.zip"; }
    uint32_t Current() const { return m_current; }

protected:
    std::string m_drive;
    uint32_t m_current = 0;
};

// Disks played by folders moved in and out of the drive path.
class FolderDisks : public DiskChanger {
public:
    explicit FolderDisks(const std::string& root) : DiskChanger(root + "/drive"), m_root(root) {}
    bool Insert(uint32_t disk) override {
        if (m_current != 0)
            std::filesystem::rename(m_drive, Shelf(m_current));
        if (!std::filesystem::exists(Shelf(disk)))
            std::filesystem::create_directory(Shelf(disk));
        std::filesystem::rename(Shelf(disk), m_drive);
        m_current = disk;
        return true;
    }
    std::string Shelf(uint32_t disk) const { return m_root + "/disk" + std::to_string(disk); }

private:
    std::string m_root;
};

}  // namespace testsupport
