// The recorder on libburn, burning to libburn's file drives: "stdio:" with a regular file (a
// random-access disc), with a FIFO (a sequential disc whose pace the test sets), or with nothing
// (a drive without a disc). xorriso reads the images back.

#include "platform/burn/LibburnRecorder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "tests/support/PipeDrive.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

namespace {

using platform::BurnKitError;
using platform::DiscMediaType;
using platform::LibburnRecorder;
using testsupport::RunProgram;

constexpr auto kPatience = std::chrono::seconds(60);

// Counts a job's completions and waits for the first.
class Completions {
public:
    // The callback keeps a bare pointer to this object, so the object must stay alive until the
    // job has ended. The mutex lets the job call it from another thread.
    platform::DiscRecorder::Completion Callback() {
        return [this](bool failed) {
            std::lock_guard lock(m_mutex);
            ++m_count;
            m_failed = failed;
            m_changed.notify_all();
        };
    }
    // The failure flag of the completion; fails the test when none comes in time.
    bool WaitFailed() {
        std::unique_lock lock(m_mutex);
        // The predicate is tested before sleeping, so a completion that came before this call is
        // not missed. After a timeout the flag returned is still its initial false, and the test
        // fails by this check.
        EXPECT_TRUE(m_changed.wait_for(lock, kPatience, [this] { return m_count > 0; })) << "the job never ended";
        return m_failed;
    }
    int Count() {
        std::lock_guard lock(m_mutex);
        return m_count;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_count = 0;
    bool m_failed = false;
};

// The same seed gives the same bytes on each run, as the C++ standard fixes the sequence of
// mt19937. Random content hardly repeats, so sectors that change places show up in a comparison.
std::string RandomBytes(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random() & 0xFF);
    return bytes;
}

std::string ReadFileBytes(const std::string& path) {
    std::string bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[65536];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
            bytes.append(buffer, n);
        std::fclose(file);
    }
    return bytes;
}

// The regular files of an ISO image, by path, as xorriso lists them.
std::vector<std::string> ImageFiles(const std::string& image) {
    std::string output;
    std::string errors;
    EXPECT_EQ(RunProgram({"xorriso", "-indev", image, "-find", "/", "-type", "f"}, &output, &errors), 0) << errors;
    std::vector<std::string> files;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        // xorriso prints each path in single quotes; other lines are skipped. For '/Backup.z01',
        // 13 characters with its quotes, substr(1, 11) leaves /Backup.z01. The size test keeps a
        // lone quote from counting as both the opening and the closing one.
        if (line.size() >= 2 && line.front() == '\'' && line.back() == '\'')
            files.push_back(line.substr(1, line.size() - 2));
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Copies the image's files out to a folder with xorriso.
void ExtractImage(const std::string& image, const std::string& folder) {
    std::string errors;
    // xorriso copies files out of an image only with "-osirrox on". A failed ASSERT leaves just
    // this function; the caller goes on to its own checks.
    ASSERT_EQ(RunProgram({"xorriso", "-osirrox", "on", "-indev", image, "-extract", "/", folder}, nullptr, &errors), 0)
        << errors;
}

// A recorder on a file drive, with the file drive as its only device.
struct FileDrive {
    explicit FileDrive(const testsupport::TempDir& dir, const std::string& name = "disc.iso")
        : path(dir / name), recorder({{"stdio:" + path, "File drive " + name}}, "stdio:" + path) {}
    // Declared ahead of the recorder, because members are initialized in this order and the
    // recorder's address is built from the path.
    std::string path;
    LibburnRecorder recorder;
};

// Builds an image of the files (source path -> name on the disc) the way the burn dialog does.
bool BuildImage(platform::DiscRecorder& recorder, const std::vector<std::pair<std::string, std::string>>& files,
                bool finalize = true) {
    // The reset comes first so that nothing of an earlier image is carried over when one recorder
    // builds several; the layout comes last, once the files and the finalize flag are set. The
    // first file refused ends the build, with no layout made.
    recorder.DiscImageReset();
    recorder.DiscSetWriteOption(platform::DiscRecorder::kWriteReal);
    if (recorder.DiscGetMediumFlag()) {
        if (!recorder.DiscImageAddFolder(0, "\\"))
            return false;
    } else {
        recorder.DiscSetOption(0);
    }
    for (const auto& [source, name] : files) {
        if (!recorder.DiscImageAddFile("\\", source, name))
            return false;
    }
    recorder.DiscSetFinalize(finalize);
    return recorder.DiscImageLayout();
}

TEST(LibburnRecorder, BurnsThePartsOfASplitArchiveByteForByte) {
    if (!testsupport::HasProgram("xorriso") || !testsupport::HasProgram("zip") || !testsupport::HasProgram("7z"))
        GTEST_SKIP() << "xorriso, zip and 7z are needed (scripts/install-deps.sh)";
    testsupport::TempDir dir;
    dir.WriteFile("data/payload.bin", RandomBytes(300 * 1024, 7));
    dir.WriteFile("data/notes.txt", "what the backup holds\n");
    std::filesystem::create_directories(dir / "parts");
    std::string errors;
    // The payload is stored without compression (-0), so its 300 KiB in pieces of 128 KiB make
    // three parts: 2 x 128 = 256 KiB in .z01 and .z02, and the rest, with the archive's directory,
    // in .zip.
    ASSERT_EQ(RunProgram({"zip", "-q", "-0", "-r", "-s", "128k", dir / "parts/Backup.zip", dir / "data"}, nullptr, &errors),
              0)
        << errors;
    std::vector<std::pair<std::string, std::string>> parts;
    for (const char* name : {"Backup.z01", "Backup.z02", "Backup.zip"}) {
        ASSERT_TRUE(std::filesystem::exists(dir / ("parts/" + std::string(name)))) << name;
        // The temporary parts carry other names than the ones they get on the disc.
        const std::string temporary = dir / ("tmp/" + std::string(name) + ".tmp");
        std::filesystem::create_directories(dir / "tmp");
        std::filesystem::copy_file(dir / ("parts/" + std::string(name)), temporary);
        parts.emplace_back(temporary, name);
    }

    FileDrive drive(dir);
    // The image file does not exist yet, and the drive still has to count as ready, with a
    // random-access disc in it.
    ASSERT_TRUE(drive.recorder.DiscIsReady());
    EXPECT_EQ(drive.recorder.DiscGetMediaType(), DiscMediaType::DvdRam);
    EXPECT_GT(drive.recorder.DiscGetFreeSpace(), 0u);
    ASSERT_TRUE(BuildImage(drive.recorder, parts)) << drive.recorder.LastErrorDetail();
    const uint32_t total = drive.recorder.DiscGetTotalSectors();
    EXPECT_GT(total, (300u * 1024) / 2048);

    Completions done;
    ASSERT_TRUE(drive.recorder.DiscStartBurn(done.Callback()));
    EXPECT_FALSE(done.WaitFailed()) << drive.recorder.LastErrorDetail();
    EXPECT_EQ(drive.recorder.DiscTakeLastError(), 0);
    // A sector is 2048 bytes, so the count written, the planned total and the size of the file
    // must agree. The 64-bit product keeps a large total from overflowing.
    EXPECT_EQ(drive.recorder.DiscGetWrittenSectors(), total);
    EXPECT_EQ(std::filesystem::file_size(drive.path), uint64_t{total} * 2048);

    EXPECT_EQ(ImageFiles(drive.path), (std::vector<std::string>{"/Backup.z01", "/Backup.z02", "/Backup.zip"}));
    ExtractImage(drive.path, dir / "out");
    for (const auto& [temporary, name] : parts)
        EXPECT_EQ(ReadFileBytes(dir / ("out/" + name)), ReadFileBytes(temporary)) << name;
    // The parts read back from the disc still make the archive.
    std::string output;
    // 7z is given only the .zip and finds the other parts beside it by their names, so this also
    // proves the names on the disc.
    EXPECT_EQ(RunProgram({"7z", "t", dir / "out/Backup.zip"}, &output, &errors), 0) << output << errors;
    EXPECT_EQ(done.Count(), 1);
}

// The image is built step by step here because BuildImage would set the option for a real burn.
// The root takes the file without having been added as a folder first.
TEST(LibburnRecorder, ASimulatedBurnWritesNothing) {
    testsupport::TempDir dir;
    const std::string part = dir.WriteFile("Backup.zip", RandomBytes(50000, 3));
    FileDrive drive(dir);
    drive.recorder.DiscImageReset();
    drive.recorder.DiscSetWriteOption(platform::DiscRecorder::kWriteSimulate);
    ASSERT_TRUE(drive.recorder.DiscImageAddFile("/", part, "Backup.zip"));
    ASSERT_TRUE(drive.recorder.DiscImageLayout());
    Completions done;
    ASSERT_TRUE(drive.recorder.DiscStartBurn(done.Callback()));
    EXPECT_FALSE(done.WaitFailed()) << drive.recorder.LastErrorDetail();
    std::error_code ec;
    EXPECT_EQ(std::filesystem::file_size(drive.path, ec), ec ? static_cast<uintmax_t>(-1) : 0u) << "written after all";
}

TEST(LibburnRecorder, BurningTheSameFileDriveAgainReplacesItsImage) {
    if (!testsupport::HasProgram("xorriso"))
        GTEST_SKIP() << "xorriso is needed (scripts/install-deps.sh)";
    testsupport::TempDir dir;
    const std::string first = dir.WriteFile("first.zip", RandomBytes(40000, 1));
    const std::string second = dir.WriteFile("second.zip", RandomBytes(20000, 2));
    FileDrive drive(dir);
    for (const std::string& part : {first, second}) {
        ASSERT_TRUE(BuildImage(drive.recorder, {{part, std::filesystem::path(part).filename().string()}}));
        // Each round needs its own Completions: a shared one would still hold the count of the
        // first burn, and the wait for the second would return at once.
        Completions done;
        ASSERT_TRUE(drive.recorder.DiscStartBurn(done.Callback()));
        ASSERT_FALSE(done.WaitFailed()) << drive.recorder.LastErrorDetail();
    }
    EXPECT_EQ(ImageFiles(drive.path), std::vector<std::string>{"/second.zip"});
}

// A refused file gives false and the code ImageFailed but does not spoil the image: after all the
// refusals a good file can still be added and laid out.
TEST(LibburnRecorder, FilesThatCannotBeAddedAreRefusedAndTheOthersStay) {
    testsupport::TempDir dir;
    const std::string part = dir.WriteFile("Backup.zip", "part");
    std::filesystem::create_directories(dir / "folder");
    FileDrive drive(dir);
    drive.recorder.DiscImageReset();
    struct Case {
        std::string source;
        std::string folder;
        std::string name;
    };
    const Case refused[] = {
        {dir / "missing.z01", "\\", "missing.z01"},  // gone from the temporary folder
        {dir / "folder", "\\", "folder.z01"},        // not a file
        {part, "\\no\\such", "Backup.zip"},          // no such folder in the image
        {part, "\\", ""},                            // no name
        {part, "\\", "a/b.zip"},                     // a name that is a path
    };
    for (const Case& c : refused) {
        EXPECT_FALSE(drive.recorder.DiscImageAddFile(c.folder, c.source, c.name)) << c.source << " as " << c.name;
        EXPECT_EQ(drive.recorder.DiscTakeLastError(), static_cast<int>(BurnKitError::ImageFailed)) << c.source;
    }
    ASSERT_TRUE(drive.recorder.DiscImageAddFile("\\", part, "Backup.zip"));
    // Both spellings of the root lead to the same folder, so this is the name just added and not a
    // second entry.
    EXPECT_FALSE(drive.recorder.DiscImageAddFile("/", part, "Backup.zip")) << "a name taken twice";
    EXPECT_TRUE(drive.recorder.DiscImageLayout());
}

// Files can be added and laid out without a disc, and DiscStartBurn returns true as well. The burn
// tells of the missing disc or drive through its completion and the error code.
TEST(LibburnRecorder, ADriveWithoutADiscIsNotReadyAndItsBurnFailsOnce) {
    testsupport::TempDir dir;
    const std::string part = dir.WriteFile("Backup.zip", "part");
    struct Case {
        const char* what;
        std::string address;
        BurnKitError error;
    };
    const Case cases[] = {
        {"a drive without a disc", "stdio:", BurnKitError::NoWritableDisc},
        {"a drive that is not there", "/dev/no-such-recorder", BurnKitError::DriveUnusable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LibburnRecorder recorder({}, c.address);
        EXPECT_FALSE(recorder.DiscIsReady());
        EXPECT_EQ(recorder.DiscGetMediaType(), DiscMediaType::Unknown);
        EXPECT_EQ(recorder.DiscGetCapacity(), 0u);
        EXPECT_EQ(recorder.DiscGetFreeSpace(), 0u);
        EXPECT_FALSE(recorder.DiscIsErasable());
        // The queries above may have left a code; it is dropped here so that the one read after
        // the burn is the burn's own.
        recorder.DiscTakeLastError();
        recorder.DiscImageReset();
        ASSERT_TRUE(recorder.DiscImageAddFile("\\", part, "Backup.zip"));
        ASSERT_TRUE(recorder.DiscImageLayout());
        Completions done;
        ASSERT_TRUE(recorder.DiscStartBurn(done.Callback()));
        EXPECT_TRUE(done.WaitFailed());
        EXPECT_EQ(recorder.DiscTakeLastError(), static_cast<int>(c.error)) << recorder.LastErrorDetail();
        EXPECT_EQ(recorder.DiscTakeLastError(), 0) << "a code is given once";
        EXPECT_EQ(done.Count(), 1);
    }
}

// The part alone takes 3 x 1024 x 1024 / 2048 = 1536 sectors, while the tmpfs of 1 MiB holds 512
// at most, so the burn has to end with NoSpace.
TEST(LibburnRecorder, AnImageLargerThanTheFreeSpaceIsNotBurned) {
    if (geteuid() != 0)
        GTEST_SKIP() << "not root: the small file system for the drive needs a mount";
    testsupport::TempDir dir;
    const std::string part = dir.WriteFile("Backup.zip", RandomBytes(3 << 20, 9));
    std::filesystem::create_directories(dir / "small");
    if (mount("tmpfs", (dir / "small").c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "mounting a tmpfs is refused on this machine";
    {
        FileDrive drive(dir, "small/disc.iso");
        // The bound is 1048576 / 2048 + 1 = 513, so up to 512 free sectors, the whole of the
        // tmpfs, pass.
        EXPECT_LT(drive.recorder.DiscGetFreeSpace(), 1024u * 1024 / 2048 + 1);
        ASSERT_TRUE(BuildImage(drive.recorder, {{part, "Backup.zip"}}));
        Completions done;
        ASSERT_TRUE(drive.recorder.DiscStartBurn(done.Callback()));
        EXPECT_TRUE(done.WaitFailed());
        EXPECT_EQ(drive.recorder.DiscTakeLastError(), static_cast<int>(BurnKitError::NoSpace))
            << drive.recorder.LastErrorDetail();
    }
    // The block above has destroyed the recorder by now. MNT_DETACH takes the mount out of the
    // tree even while something still holds it, before the temporary folder goes out of scope.
    umount2((dir / "small").c_str(), MNT_DETACH);
}

TEST(LibburnRecorder, ABurnWithoutALaidOutImageFails) {
    testsupport::TempDir dir;
    FileDrive drive(dir);
    drive.recorder.DiscImageReset();
    Completions done;
    ASSERT_TRUE(drive.recorder.DiscStartBurn(done.Callback()));
    EXPECT_TRUE(done.WaitFailed());
    EXPECT_EQ(drive.recorder.DiscTakeLastError(), static_cast<int>(BurnKitError::ImageFailed));
}

TEST(LibburnRecorder, AnAbortMidBurnEndsTheBurnWithOneFailedCompletion) {
    testsupport::TempDir dir;
    // Far more than the pipe and the kit's buffers hold, so the burn waits for the reader.
    const std::string part = dir.WriteFile("Backup.zip", RandomBytes(8 << 20, 5));
    testsupport::PipeDrive pipe(dir / "pipe");
    LibburnRecorder recorder({}, pipe.Address());
    // Declared after the pipe and the recorder, and so destroyed before both, also when an ASSERT
    // leaves the test early: a burn blocked on the full pipe gets its reader before the recorder
    // goes.
    testsupport::PipeDrive::DrainOnExit drainOnExit{pipe};
    ASSERT_TRUE(BuildImage(recorder, {{part, "Backup.zip"}})) << recorder.LastErrorDetail();
    Completions done;
    ASSERT_TRUE(recorder.DiscStartBurn(done.Callback()));
    // Sectors written show that the burn is under way; an abort asked earlier could meet a job
    // that has not begun to write.
    ASSERT_TRUE(testsupport::WaitFor([&] { return recorder.DiscGetWrittenSectors() > 0; }, kPatience))
        << "the burn never began";
    EXPECT_LT(recorder.DiscGetWrittenSectors(), recorder.DiscGetTotalSectors());
    EXPECT_GT(recorder.DiscGetImageTotal(), 0u);
    EXPECT_LE(recorder.DiscGetImageDone(), recorder.DiscGetImageTotal());
    Completions second;
    EXPECT_FALSE(recorder.DiscStartBurn(second.Callback())) << "one job at a time";
    EXPECT_FALSE(recorder.DiscIsReady()) << "a busy recorder is not ready";
    EXPECT_EQ(done.Count(), 0);

    // The order matters: with the pipe drained first, the burn might run to its end and complete
    // without failure. The draining has to follow, since a burn waiting on the full pipe needs a
    // reader to move on and end.
    recorder.DiscAbort();
    pipe.StartDraining();
    EXPECT_TRUE(done.WaitFailed());
    EXPECT_EQ(recorder.DiscTakeLastError(), static_cast<int>(BurnKitError::JobFailed)) << recorder.LastErrorDetail();
    EXPECT_LT(recorder.DiscGetWrittenSectors(), recorder.DiscGetTotalSectors());
    EXPECT_EQ(done.Count(), 1);
    EXPECT_EQ(second.Count(), 0);
}

// An image is burned first, so that there is something an erase could destroy. Both the quick and
// the full erase are accepted at the start and fail through the completion, and the file must
// still hold data afterwards.
TEST(LibburnRecorder, AFileDriveCannotBeErasedAndItsEraseFailsOnce) {
    testsupport::TempDir dir;
    const std::string part = dir.WriteFile("Backup.zip", "part");
    FileDrive drive(dir);
    ASSERT_TRUE(BuildImage(drive.recorder, {{part, "Backup.zip"}}));
    Completions burned;
    ASSERT_TRUE(drive.recorder.DiscStartBurn(burned.Callback()));
    ASSERT_FALSE(burned.WaitFailed());
    EXPECT_FALSE(drive.recorder.DiscIsErasable());
    for (bool quick : {true, false}) {
        Completions done;
        ASSERT_TRUE(drive.recorder.DiscStartErase(quick, done.Callback()));
        EXPECT_TRUE(done.WaitFailed());
        EXPECT_EQ(drive.recorder.DiscTakeLastError(), static_cast<int>(BurnKitError::NoWritableDisc));
        EXPECT_EQ(done.Count(), 1);
    }
    EXPECT_GT(std::filesystem::file_size(drive.path), 0u) << "the image was left as it was";
}

// Names are found by an index from 0; one past the end or below zero gives an empty string. The
// chosen address "stdio:" is not in the list and does not add to the count.
TEST(LibburnRecorder, TheDeviceListIsTheOneItWasGiven) {
    LibburnRecorder recorder({{"/dev/sr0", "HL-DT-ST DVDRAM GH24NSD1"}, {"/dev/sr1", "ASUS DRW-24D5MT"}}, "stdio:");
    EXPECT_EQ(recorder.DiscGetDeviceCount(), 2);
    EXPECT_EQ(recorder.DiscGetDeviceName(1), "ASUS DRW-24D5MT");
    EXPECT_EQ(recorder.DiscGetDeviceName(2), "");
    EXPECT_EQ(recorder.DiscGetDeviceName(-1), "");
}

}  // namespace
