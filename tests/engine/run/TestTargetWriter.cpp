// The target writer fed values: a plan, a stand-in for the run's media whose "disks" are folders
// (each mounted at a root that may change), and the real archive layer writing volumes through the
// run's volume callback.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/run/CZkBkTargetWriter.h"
#include "engine/run/CZkBkZipVolumeCallback.h"
#include "platform/ui/Prompter.h"
#include "platform/zip/ArchiveObject.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {

// The drive bay: the root the disk in it is mounted at now, and the user who answers the writer's
// questions (by `user`, given the question's text).
class Bay : public CZkBkTargetMedia {
public:
    class User : public platform::ui::Prompter {
    public:
        explicit User(Bay& bay) : m_bay(bay) {}
        platform::ui::Answer Ask(const platform::ui::Prompt& prompt) override {
            m_bay.asked.push_back(prompt.text);
            return m_bay.user(prompt.text);
        }

    private:
        Bay& m_bay;
    };

    void Say(int level, const std::string& text) override { log.push_back(std::to_string(level) + " " + text); }
    bool IsUnattended() const override { return false; }
    std::shared_ptr<platform::ui::Prompter> Prompter() const override { return m_user; }
    bool ReadTargetVolumeInfo() override { return !root.empty(); }
    std::string MediumRoot() const override { return root; }
    bool EraseRemovableTarget() override {
        ++erasures;
        return true;
    }
    bool HasWritableDisc() override { return false; }
    bool EraseDiscTarget() override { return true; }
    int64_t MediumSize() const override { return size; }
    int64_t MediumFreeSpace() const override { return freeSpace; }
    void PublishedCounts(int64_t& files, int64_t& bytes) const override { files = bytes = 0; }
    bool IsStopRequested() const override { return false; }

    std::string root;
    int64_t size = 64 << 20;
    int64_t freeSpace = 64 << 20;
    int erasures = 0;
    std::vector<std::string> asked;
    std::vector<std::string> log;
    std::function<platform::ui::Answer(const std::string&)> user = [](const std::string&) {
        return platform::ui::Answer::Ok;
    };

private:
    std::shared_ptr<User> m_user = std::make_shared<User>(*this);
};

class TargetWriterTest : public ::testing::Test {
protected:
    TargetWriterTest() {
        for (const char* disk : {"A", "B"})
            fs::create_directories(m_dir / (std::string(disk) + "/Docs"));
        std::mt19937 random(5);
        m_noise.resize(300000);
        for (char& c : m_noise)
            c = static_cast<char>(random());
        m_dir.WriteFile("src/noise.bin", m_noise);
    }

    // A removable-disk plan whose names lie on disk A, one volume per disk.
    CZkBkTargetPlan DiskPlan() const {
        CZkBkTargetPlan plan;
        plan.kind = engine::TargetKind::Drive;
        plan.driveRoot = m_dir / "A/";
        plan.names.targetFolder = m_dir / "A/Docs/";
        plan.names.temporaryName = m_dir / "A/Docs/Docs_t$$$.zip";
        plan.names.finalName = m_dir / "A/Docs/Docs_m.zip";
        plan.sizing.volumesPerDisk = 1;
        plan.sizing.firstDiskVolumes = 1;
        plan.sizing.volumeSize = 128 * 1024;
        return plan;
    }

    // Writes the noise as an archive in volumes through the writer; the writer's result of placing
    // the last part, or false when the archive was stopped.
    bool WriteArchive(CZkBkTargetWriter& writer) {
        CZkBkZipVolumeCallback callback;
        callback.SetWriter(&writer);
        platform::ArchiveObject archive;
        archive.ArchiveSetVolumeCallback(&callback, platform::ArchiveObject::volumeSplit);
        if (!archive.ArchiveOpen(writer.Names().temporaryName, platform::ArchiveOpenMode::createVolumes,
                                 writer.Sizing().volumeSize, writer.Sizing().firstVolumeShortfall))
            return false;
        try {
            archive.ArchiveSetCompressionMethod(platform::ArchiveCompression::store);
            archive.ArchiveAddFile(m_dir / "src/noise.bin", "noise.bin");
            archive.ArchiveClose();
        } catch (const std::exception&) {
            archive.ArchiveClose(platform::ArchiveCloseMode::afterException);
            return false;
        }
        return writer.PlaceArchive(0);
    }

    // The names of the files in a disk's project folder.
    std::vector<std::string> OnDisk(const char* disk) const {
        std::vector<std::string> names;
        for (const auto& item : fs::directory_iterator(m_dir / (std::string(disk) + "/Docs")))
            names.push_back(item.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // The archive, its parts gathered from the disks, holds the noise.
    void ExpectWholeArchive(const std::vector<std::string>& disks) {
        fs::create_directories(m_dir / "gathered");
        for (const std::string& disk : disks)
            for (const auto& item : fs::directory_iterator(m_dir / (std::string(disk) + "/Docs")))
                fs::copy_file(item.path(), m_dir / "gathered" / item.path().filename(),
                              fs::copy_options::overwrite_existing);
        platform::ArchiveObject archive;
        ASSERT_TRUE(archive.ArchiveOpen(m_dir / "gathered/Docs_m.zip"));
        ASSERT_TRUE(archive.ArchiveExtractEntry(0, m_dir / "out"));
        EXPECT_EQ(m_dir.ReadFile("out/noise.bin"), m_noise);
    }

    TempDir m_dir;
    std::string m_noise;
};

// The user presses OK with the full disk still in: it is asked for again (and never erased); the
// next disk comes up elsewhere, and the rest of the archive follows it there.
TEST_F(TargetWriterTest, TheNextDiskIsNeverOneThatHoldsAPartAndIsWrittenWhereItIsMounted) {
    auto bay = std::make_unique<Bay>();
    Bay& media = *bay;
    media.root = m_dir / "A/";
    // The first time the user leaves the full disk in; then each next disk comes up under a name
    // of its own.
    std::vector<std::string> disks = {"A"};
    int asks = 0;
    media.user = [&](const std::string&) {
        if (++asks > 1) {
            disks.push_back(std::string(1, static_cast<char>('A' + disks.size())));
            fs::create_directories(m_dir / (disks.back() + "/Docs"));
            media.root = m_dir / (disks.back() + "/");
        }
        return platform::ui::Answer::Ok;
    };
    CZkBkTargetWriter writer(std::move(bay), DiskPlan());
    ASSERT_TRUE(writer.Begin());
    ASSERT_TRUE(WriteArchive(writer)) << testing::PrintToString(media.log);

    ASSERT_GE(media.asked.size(), 3u) << testing::PrintToString(media.asked);
    EXPECT_EQ(media.asked[0], "Please, insert disk 2");
    EXPECT_EQ(media.asked[1], "The disk in the drive holds a part of this backup [" + m_dir / "A/Docs/" +
                                  "]\nPlease, insert disk 2");
    EXPECT_EQ(media.erasures, static_cast<int>(disks.size()) - 1);  // only the disks that were taken
    EXPECT_EQ(OnDisk("A"), std::vector<std::string>{"Docs_m.z01"});
    EXPECT_EQ(writer.Names().finalName, m_dir / (disks.back() + "/Docs/Docs_m.zip"));
    EXPECT_EQ(media.asked.size(), disks.size());
    ExpectWholeArchive(disks);
}

// No room at all on the first disk: the second is asked for before the archive opens, and sized.
TEST_F(TargetWriterTest, AFullFirstDiskTakesNoVolume) {
    auto bay = std::make_unique<Bay>();
    Bay& media = *bay;
    media.root = m_dir / "A/";
    media.user = [&](const std::string&) {
        media.root = m_dir / "B/";
        media.size = 16 << 20;
        media.freeSpace = 10 << 20;
        return platform::ui::Answer::Ok;
    };
    CZkBkTargetPlan plan = DiskPlan();
    plan.sizing = engine::SizeForMedium(64 << 20, 0);
    ASSERT_EQ(plan.sizing.firstDiskVolumes, 0);
    CZkBkTargetWriter writer(std::move(bay), plan);
    ASSERT_TRUE(writer.Begin());
    EXPECT_EQ(media.asked, std::vector<std::string>{"Please, insert disk 2"});
    EXPECT_EQ(writer.GetDiskNumber(), 2);
    EXPECT_EQ(writer.Sizing().firstDiskVolumes, engine::SizeForMedium(16 << 20, 10 << 20).firstDiskVolumes);
    EXPECT_EQ(writer.Sizing().firstVolumeShortfall, engine::SizeForMedium(16 << 20, 10 << 20).firstVolumeShortfall);
    EXPECT_EQ(writer.Names().temporaryName, m_dir / "B/Docs/Docs_t$$$.zip");
    ASSERT_TRUE(WriteArchive(writer)) << testing::PrintToString(media.log);
    EXPECT_EQ(OnDisk("A"), std::vector<std::string>{});
    EXPECT_EQ(OnDisk("B"), std::vector<std::string>{"Docs_m.zip"});
}

// A run that ends before its last part is placed takes back the parts it placed where it can still
// reach them: on the disk in the drive, or in the target folder; a disk already changed keeps its.
TEST_F(TargetWriterTest, AnUnfinishedArchiveTakesBackThePartsInReach) {
    struct Case {
        const char* name;
        engine::TargetKind kind;
        int okAnswers;  // then Cancel
        std::vector<std::string> leftOnA;
    } cases[] = {
        {"FolderTarget", engine::TargetKind::Folder, 0, {"Docs_m.z03"}},
        {"CancelAtTheFirstDisk", engine::TargetKind::Drive, 0, {}},
        {"CancelAtTheSecondDisk", engine::TargetKind::Drive, 1, {"Docs_m.z01"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* disk : {"A", "B"}) {
            fs::remove_all(m_dir / (std::string(disk) + "/Docs"));
            fs::create_directories(m_dir / (std::string(disk) + "/Docs"));
        }
        auto bay = std::make_unique<Bay>();
        Bay& media = *bay;
        media.root = m_dir / "A/";
        int answers = 0;
        media.user = [&](const std::string&) {
            if (answers++ < c.okAnswers) {
                media.root = m_dir / "B/";
                return platform::ui::Answer::Ok;
            }
            return platform::ui::Answer::Cancel;
        };
        CZkBkTargetPlan plan = DiskPlan();
        plan.kind = c.kind;
        plan.sizing.volumeSize = 64 * 1024;
        CZkBkTargetWriter writer(std::move(bay), plan);
        ASSERT_TRUE(writer.Begin());
        // a folder target is stopped after its second volume by an older file where the third goes
        // (which stays)
        if (c.kind == engine::TargetKind::Folder)
            m_dir.WriteFile("A/Docs/Docs_m.z03", "an older part in the way");
        EXPECT_FALSE(WriteArchive(writer));
        EXPECT_TRUE(writer.RemoveUnplaced());
        std::vector<std::string> left;
        for (const std::string& name : OnDisk("A"))
            if (name.starts_with("Docs_m"))
                left.push_back(name);
        EXPECT_EQ(left, c.leftOnA);
        for (const std::string& name : OnDisk("B"))
            EXPECT_FALSE(name.starts_with("Docs_m")) << name;
    }
}

}  // namespace
