// Spanned archives: every volume under the archive's name on its own disk, the disk changed by
// the volume callback. The disks are folders moved in and out of one drive path, and real
// ext4 file systems on loop devices mounted one after the other at one mount point.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <unistd.h>

#include "ZipTestSupport.h"
#include "platform/zip/ArchiveObject.h"
#include "tests/support/TempDir.h"

using namespace platform;
using namespace ziptest;
namespace fs = std::filesystem;

namespace {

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
            fs::rename(m_drive, Shelf(m_current));
        if (!fs::exists(Shelf(disk)))
            fs::create_directory(Shelf(disk));
        fs::rename(Shelf(disk), m_drive);
        m_current = disk;
        return true;
    }
    std::string Shelf(uint32_t disk) const { return m_root + "/disk" + std::to_string(disk); }

private:
    std::string m_root;
};

// Small ext4 images on loop devices, mounted one at a time at the drive path. Everything is
// unmounted and detached on destruction.
class LoopDisks : public DiskChanger {
public:
    explicit LoopDisks(const std::string& root) : DiskChanger(root + "/mnt"), m_root(root) { fs::create_directory(m_drive); }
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
        fs::resize_file(image, 2 << 20);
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
ScriptedVolumes Changer(DiskChanger& disks) {
    return ScriptedVolumes([&disks](const ScriptedVolumes::Request& r) { return disks.Insert(r.volume); });
}

void WriteSpanned(DiskChanger& disks, const std::string& root, const Tree& tree, uint64_t volumeSize,
                  ArchiveVolumeCallback& callback) {
    ArchiveObject writer;
    writer.ArchiveSetVolumeCallback(&callback, ArchiveObject::volumeSpanned);
    ASSERT_TRUE(writer.ArchiveOpen(disks.Archive(), ArchiveOpenMode::createSpanned, volumeSize, 0));
    writer.ArchiveSetPassword("pa55 word");
    writer.ArchiveSetEncryption(ArchiveEncryption::aes256);
    for (const auto& [name, content] : tree)
        writer.ArchiveAddFile(root + "/" + name, name, name == "random.bin" ? 0 : -1);
    writer.ArchiveClose();
}

Tree ReadSpanned(DiskChanger& disks, const std::string& out, ArchiveVolumeCallback& callback) {
    ArchiveObject reader;
    reader.ArchiveSetVolumeCallback(&callback, 3);
    reader.ArchiveOpen(disks.Archive());
    reader.ArchiveSetPassword("pa55 word");
    for (uint64_t i = 0; i < reader.ArchiveGetEntryCount(); ++i) {
        EXPECT_TRUE(reader.ArchiveTestEntry(i));
        EXPECT_TRUE(reader.ArchiveExtractEntry(i, out));
    }
    return ReadTree(out);
}

TEST(SpannedArchive, WrittenToFolderDisksAndReadBackDiskByDisk) {
    testsupport::TempDir dir;
    const Tree tree = SampleTree();
    WriteTree(dir / "src", tree);
    FolderDisks disks(dir.Path());
    disks.Insert(1);
    ScriptedVolumes writing = Changer(disks);
    WriteSpanned(disks, dir / "src", tree, 128 * 1024, writing);

    const uint32_t last = disks.Current();
    ASSERT_GE(last, 3u);
    ASSERT_EQ(writing.requests.size(), last - 1);
    for (uint32_t i = 0; i < writing.requests.size(); ++i) {
        EXPECT_EQ(writing.requests[i].code, ArchiveVolumeCode::forWriting);
        EXPECT_EQ(writing.requests[i].volume, i + 2);
    }
    // every disk holds one volume under the archive's name; together they are a split archive
    disks.Insert(last + 1);
    for (uint32_t disk = 1; disk <= last; ++disk) {
        const std::string volume = disks.Shelf(disk) + "/backup.zip";
        ASSERT_TRUE(fs::exists(volume));
        EXPECT_LE(fs::file_size(volume), 128u * 1024);
        char ext[8];
        std::snprintf(ext, sizeof ext, ".z%02u", disk);
        fs::copy_file(volume, dir / (disk == last ? std::string("joined.zip") : "joined" + std::string(ext)));
    }
    std::string out;
    EXPECT_EQ(RunProgram({"7z", "t", "-ppa55 word", dir / "joined.zip"}, &out), 0) << out;

    disks.Insert(last);
    ScriptedVolumes reading = Changer(disks);
    EXPECT_EQ(ReadSpanned(disks, dir / "out", reading), tree);
    ASSERT_FALSE(reading.requests.empty());
    EXPECT_EQ(reading.requests[0].code, ArchiveVolumeCode::forReading);

    // a disk that never comes, or is refused
    disks.Insert(last);
    for (const bool answer : {true, false}) {
        ScriptedVolumes stuck([answer](const ScriptedVolumes::Request&) { return answer; });
        ArchiveObject reader;
        reader.ArchiveSetVolumeCallback(&stuck, 3);
        reader.ArchiveOpen(disks.Archive());
        reader.ArchiveSetPassword("pa55 word");
        try {
            reader.ArchiveTestEntry(static_cast<uint64_t>(reader.ArchiveFindEntry("random.bin")));
            ADD_FAILURE() << "read without its disks";
        } catch (const CZipException& e) {
            EXPECT_EQ(e.m_iCause, answer ? CZipException::fileError : CZipException::aborted) << e.what();
        }
        EXPECT_EQ(stuck.requests.size(), answer ? 3u : 1u);
    }
}

TEST(SpannedArchive, DiskNotChangedOrRefusedRaisesCause104AndKeepsTheFirstDisk) {
    testsupport::TempDir dir;
    const Tree tree = {{"random.bin", SampleTree().at("random.bin")}};
    WriteTree(dir / "src", tree);
    struct Case {
        const char* label;
        bool answer;
        bool registered;
    };
    for (const Case& c : {Case{"not changed", true, true}, Case{"refused", false, true}, Case{"no callback", true, false}}) {
        SCOPED_TRACE(c.label);
        FolderDisks disks(dir / c.label);
        fs::create_directory(dir / c.label);
        disks.Insert(1);
        ScriptedVolumes same([&c](const ScriptedVolumes::Request&) { return c.answer; });
        ArchiveObject writer;
        writer.ArchiveSetVolumeCallback(c.registered ? &same : nullptr, ArchiveObject::volumeSpanned);
        writer.ArchiveOpen(disks.Archive(), ArchiveOpenMode::createSpanned, 64 * 1024, 0);
        try {
            writer.ArchiveAddFile(dir / "src/random.bin", "random.bin", 0);
            ADD_FAILURE() << "the volume went on without a new disk";
        } catch (const CZipException& e) {
            EXPECT_EQ(e.m_iCause, CZipException::aborted) << e.what();
        }
        writer.ArchiveClose(ArchiveCloseMode::afterException);
        EXPECT_EQ(fs::file_size(disks.Archive()), 64u * 1024);  // the first volume was not overwritten
        EXPECT_EQ(ReadBytes(disks.Archive()).substr(0, 4), std::string("PK\x07\x08", 4));
    }
}

// Real file systems: each volume fills its disk (volume size 0), the disks get their labels,
// and reading refuses a disk labelled as another volume.
TEST(SpannedArchive, LoopMountedDisksFilledLabelledAndReadBack) {
    if (geteuid() != 0)
        GTEST_SKIP() << "loop devices and mounts need root";
    testsupport::TempDir dir;
    Tree tree = {{"random.bin", std::string()}, {"small.txt", "small"}};
    for (int i = 0; i < 15; ++i)
        tree["random.bin"] += SampleTree().at("random.bin");  // 4.5 MB that does not compress
    WriteTree(dir / "src", tree);
    LoopDisks disks(dir.Path());
    if (!disks.Insert(1))
        GTEST_SKIP() << "no loop-mounted file system here: " << disks.Error();

    ScriptedVolumes writing = Changer(disks);
    WriteSpanned(disks, dir / "src", tree, 0, writing);
    const uint32_t last = disks.Current();
    ASSERT_GE(last, 3u) << disks.Error();
    for (uint32_t disk = 1; disk <= last; ++disk) {
        std::string label;
        RunProgram({"blkid", "-p", "-s", "LABEL", "-o", "value", disks.Device(disk)}, &label);
        char expected[32];
        std::snprintf(expected, sizeof expected, "pkback# %03u\n", disk);
        EXPECT_EQ(label, expected);
    }

    // the first request is answered with the wrong disk, which the layer asks again for
    bool fooled = false;
    ScriptedVolumes reading([&](const ScriptedVolumes::Request& r) {
        if (!fooled && r.volume == 1) {
            fooled = true;
            return disks.Insert(2);
        }
        return disks.Insert(r.volume);
    });
    EXPECT_EQ(ReadSpanned(disks, dir / "out", reading), tree) << disks.Error();
    ASSERT_GE(reading.requests.size(), 2u);
    EXPECT_EQ(reading.requests[0].volume, 1u);
    EXPECT_EQ(reading.requests[1].volume, 1u);
}

}  // namespace
