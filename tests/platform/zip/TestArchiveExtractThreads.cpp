// Entries extracted on helper threads: the caller sees what a one-thread extraction gives it —
// the same progress callbacks in the same order, the same outcomes (a damaged entry, an unsafe
// name, a file where a folder should be, a wrong password), the same files and folders, also
// when the callback stops in the middle — and pausing the calling thread pauses the extraction.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/core/TempFiles.h"
#include "platform/core/Thread.h"
#include "platform/zip/ArchiveObject.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

using Files = std::map<std::string, std::string>;  // relative name -> content

std::string SampleText(size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::string text;
    while (text.size() < size)
        text += "word" + std::to_string(rng() % 5000) + ((rng() % 9) ? " " : "\n");
    text.resize(size);
    return text;
}

constexpr size_t kBuffer = 4096;  // many progress steps per entry
const std::string kMarker = "DAMAGE-THIS-ENTRY";

// Small and large entries in new and known folders, a folder entry, a name reaching outside,
// a stored entry whose data is damaged, a file that a later entry needs as a folder, and a name
// given twice (the later entry's file is the one that stays).
void MakeArchive(const testsupport::TempDir& dir, const std::string& path, ArchiveEncryption encryption) {
    ArchiveObject archive;
    archive.ArchiveOpen(path, ArchiveOpenMode::create);
    archive.ArchiveSetPassword(encryption == ArchiveEncryption::none ? "" : "right");
    archive.ArchiveSetEncryption(encryption);
    unsigned seed = 1;
    const auto add = [&](const std::string& name, const std::string& content, int level = -1) {
        archive.ArchiveAddFile(dir.WriteFile("src/" + std::to_string(seed++), content), name, level);
    };
    add("a/small1.txt", SampleText(900, 1));
    add("a/b/large1.bin", SampleText(600 << 10, 2));
    fs::create_directories(dir / "src/empty");
    archive.ArchiveAddFile(dir / "src/empty", "dir");
    add("sub/../../evil.txt", "outside");
    std::string damaged = SampleText(300 << 10, 3);
    damaged.replace(100 << 10, kMarker.size(), kMarker);
    add("c/damaged.bin", damaged, 0);
    add("c/d/large2.bin", SampleText(1 << 20, 4));
    add("e/small2.txt", SampleText(3000, 5));
    add("e/large3.bin", SampleText(400 << 10, 6));
    add("x", "a file, not a folder");
    add("x/y.bin", SampleText(200 << 10, 7));
    add("f/g/h/large4.bin", SampleText(200 << 10, 8));
    add("a/b/large1.bin", SampleText(700 << 10, 9));
    archive.ArchiveClose();
    if (encryption == ArchiveEncryption::none) {  // the stored marker is found in the archive as it is
        std::string bytes = testsupport::ReadWholeFile(path);
        const size_t at = bytes.find(kMarker);
        ASSERT_NE(at, std::string::npos);
        bytes[at] ^= 0x20;
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }
}

// Every callback and outcome in order, with the paths below the target folder.
class Recorder : public ArchiveActionCallback {
public:
    explicit Recorder(std::string out) : m_out(std::move(out)) {}
    void Init(const std::string& name, const std::string& path) override {
        ArchiveActionCallback::Init(name, path);
        events.push_back("init " + name + " " + path.substr(m_out.size()));
    }
    void OnBegin(uint64_t total) override {
        ArchiveActionCallback::OnBegin(total);
        events.push_back("begin " + std::to_string(total));
    }
    bool OnProgress(uint64_t amount) override {
        ArchiveActionCallback::OnProgress(amount);
        events.push_back("progress " + std::to_string(amount));
        return !(stopWhen && stopWhen(*this));
    }
    void CallbackEnd() override { events.push_back("end"); }
    int ZipProgressStep() override { return 3; }

    std::vector<std::string> events;
    std::function<bool(const Recorder&)> stopWhen;

private:
    std::string m_out;
};

struct Outcome {
    std::vector<std::string> events;
    int thrown = -1;  // the cause that ended the extraction
    Files files;
    std::set<std::string> folders;
    size_t tempFiles = 0;
};

using StopRule = std::function<bool(const Recorder&)>;

// Extracts every entry of the open archive into out.
Outcome ExtractFrom(ArchiveObject& archive, const std::string& out, const std::string& password, unsigned threads,
                    const StopRule& stopWhen = nullptr, int64_t lastOutcome = -1) {
    Outcome result;
    Recorder recorder(out);
    recorder.stopWhen = stopWhen;
    archive.ArchiveSetPassword(password);
    archive.ArchiveSetProgressCallback(&recorder, cbExtract);
    std::vector<uint64_t> indices(archive.ArchiveGetEntryCount());
    for (uint64_t i = 0; i < indices.size(); ++i)
        indices[i] = i;
    try {
        EXPECT_TRUE(archive.ArchiveExtractEntries(
            indices, out, true, threads,
            [&](uint64_t index, const CZipException* failure) {
                recorder.events.push_back("outcome " + std::to_string(index) + " " +
                                          std::to_string(failure ? failure->m_iCause : 0));
                return static_cast<int64_t>(index) != lastOutcome;
            },
            kBuffer));
    } catch (const CZipException& e) {
        result.thrown = e.m_iCause;
    }
    archive.ArchiveSetProgressCallback(nullptr, 0);  // the recorder goes
    result.events = recorder.events;
    if (fs::exists(out)) {
        for (const auto& entry : fs::recursive_directory_iterator(out)) {
            const std::string relative = fs::relative(entry.path(), out).generic_string();
            if (entry.is_directory())
                result.folders.insert(relative);
            else if (IsTempFileName(entry.path().filename()))
                ++result.tempFiles;
            else
                result.files[relative] = testsupport::ReadWholeFile(entry.path());
        }
    }
    return result;
}

Outcome ExtractWithThreads(const std::string& archivePath, const std::string& out, const std::string& password,
                           unsigned threads, const StopRule& stopWhen = nullptr, int64_t lastOutcome = -1) {
    ArchiveObject archive;
    EXPECT_TRUE(archive.ArchiveOpen(archivePath));
    return ExtractFrom(archive, out, password, threads, stopWhen, lastOutcome);
}

// Stops when the progress callback has seen `progress` steps of the named entry.
StopRule ProgressIn(const std::string& name, int progress) {
    return [name, progress](const Recorder& r) {
        int seen = -1;
        for (const std::string& event : r.events) {
            if (event.starts_with("init "))
                seen = event.starts_with("init " + name + " ") ? 0 : -1;
            else if (seen >= 0 && event.starts_with("progress "))
                ++seen;
        }
        return seen >= progress;
    };
}

void ExpectSame(const Outcome& alone, const Outcome& helped) {
    EXPECT_EQ(helped.events, alone.events);
    EXPECT_EQ(helped.thrown, alone.thrown);
    EXPECT_EQ(helped.files, alone.files);
    EXPECT_EQ(helped.folders, alone.folders);
    EXPECT_EQ(helped.tempFiles, 0u);
    EXPECT_EQ(alone.tempFiles, 0u);
}

TEST(ArchiveExtractThreads, SameOutcomeAsOneThread) {
    struct Case {
        const char* name;
        ArchiveEncryption encryption;
        std::string password;
    };
    const std::vector<Case> cases = {
        {"plain, one damaged entry", ArchiveEncryption::none, ""},
        {"AES, right password", ArchiveEncryption::aes256, "right"},
        {"AES, wrong password", ArchiveEncryption::aes256, "wrong"},
        {"traditional, no password", ArchiveEncryption::traditional, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        MakeArchive(dir, dir / "a.zip", c.encryption);
        const Outcome alone = ExtractWithThreads(dir / "a.zip", dir / "t1", c.password, 1);
        for (unsigned threads : {2u, 4u, 8u}) {
            SCOPED_TRACE(threads);
            // GCC 12 false positive: -Wrestrict inside std::string's insert, inlined at -O2.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
            ExpectSame(alone, ExtractWithThreads(dir / "a.zip", dir / ("t" + std::to_string(threads)), c.password, threads));
#pragma GCC diagnostic pop
        }
        if (c.encryption == ArchiveEncryption::none) {  // the outcome itself, once
            EXPECT_EQ(alone.files.at("a/b/large1.bin"), SampleText(700 << 10, 9));
            EXPECT_FALSE(alone.files.contains("c/damaged.bin"));
            EXPECT_EQ(alone.files.at("x"), "a file, not a folder");
            EXPECT_TRUE(alone.folders.contains("dir"));
            EXPECT_FALSE(fs::exists(dir / "evil.txt"));
            EXPECT_EQ(alone.files.size(), 7u);
        }
    }
}

// The caller ends the extraction in the middle: by the progress callback inside a large or a
// small entry, or by the outcome after a failed one. Entries after it leave no file, no folder
// and no temporary file, as with one thread.
TEST(ArchiveExtractThreads, StopInTheMiddleLeavesWhatOneThreadLeaves) {
    struct Case {
        const char* name;
        StopRule stopWhen;
        int64_t lastOutcome;
        int thrown;
    };
    const std::vector<Case> cases = {
        {"callback stops inside a large entry", ProgressIn("c/d/large2.bin", 5), -1, CZipException::abortedSafely},
        {"callback stops inside a small entry", ProgressIn("e/small2.txt", 1), -1, CZipException::abortedSafely},
        {"callback stops at the first buffer", ProgressIn("a/small1.txt", 1), -1, CZipException::abortedSafely},
        {"outcome ends after the damaged entry", nullptr, 4, -1},
        {"outcome ends after a large entry", nullptr, 1, -1},
    };
    testsupport::TempDir dir;
    MakeArchive(dir, dir / "a.zip", ArchiveEncryption::none);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string base = dir / ("case" + std::to_string(n++));
        fs::create_directories(base);
        const Outcome alone = ExtractWithThreads(dir / "a.zip", base + "/t1", "", 1, c.stopWhen, c.lastOutcome);
        EXPECT_EQ(alone.thrown, c.thrown);
        EXPECT_FALSE(alone.files.contains("f/g/h/large4.bin"));
        EXPECT_FALSE(alone.folders.contains("f"));
        for (unsigned threads : {2u, 4u}) {
            SCOPED_TRACE(threads);
            ExpectSame(alone, ExtractWithThreads(dir / "a.zip", base + "/t" + std::to_string(threads), "", threads, c.stopWhen,
                                      c.lastOutcome));
        }
    }
}

// One open archive extracted again and again by the same helpers: after a wrong password, after
// a stop inside an entry and after the outcome ended an extraction, each extraction leaves what
// the same one with one thread and an archive of its own leaves.
TEST(ArchiveExtractThreads, ExtractionsInTurnFromOneArchive) {
    struct Step {
        const char* name;
        const char* password;
        StopRule stopWhen;
        int64_t lastOutcome;
    };
    const std::vector<Step> steps = {
        {"wrong password", "wrong", nullptr, -1},
        {"callback stops inside a large entry", "right", ProgressIn("c/d/large2.bin", 5), -1},
        {"outcome ends after a large entry", "right", nullptr, 1},
        {"callback stops inside a small entry", "right", ProgressIn("e/small2.txt", 1), -1},
        {"every entry", "right", nullptr, -1},
        {"every entry again", "right", nullptr, -1},
    };
    testsupport::TempDir dir;
    MakeArchive(dir, dir / "a.zip", ArchiveEncryption::aes256);
    ArchiveObject archive;
    ASSERT_TRUE(archive.ArchiveOpen(dir / "a.zip"));
    int n = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const std::string base = dir / ("step" + std::to_string(n++));
        const Outcome alone = ExtractWithThreads(dir / "a.zip", base + "/alone", step.password, 1, step.stopWhen,
                                                 step.lastOutcome);
        ExpectSame(alone, ExtractFrom(archive, base + "/helped", step.password, 4, step.stopWhen, step.lastOutcome));
    }
}

// A split archive, whose entries cross volumes, is extracted one entry at a time whatever the
// threads asked for, and gives back every file.
TEST(ArchiveExtractThreads, SplitArchiveGivesBackEveryFile) {
    testsupport::TempDir dir;
    Files tree;
    {
        ArchiveObject archive;
        ASSERT_TRUE(archive.ArchiveOpen(dir / "split.zip", ArchiveOpenMode::createVolumes, 65536));
        for (unsigned i = 0; i < 6; ++i) {
            // GCC 12 false positive: -Wrestrict inside std::string's insert, inlined at -O2.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
            const std::string name = "d" + std::to_string(i % 2) + "/file" + std::to_string(i) + ".bin";
#pragma GCC diagnostic pop
            tree[name] = SampleText((150 << 10) + i * 1000, 20 + i);
            archive.ArchiveAddFile(dir.WriteFile("src/" + name, tree[name]), name);
        }
        archive.ArchiveClose();
    }
    ASSERT_TRUE(fs::exists(dir / "split.z02"));
    const Outcome alone = ExtractWithThreads(dir / "split.zip", dir / "t1", "", 1);
    EXPECT_EQ(alone.files, tree);
    ExpectSame(alone, ExtractWithThreads(dir / "split.zip", dir / "t4", "", 4));
}

// Small files come out on the helpers too: while the calling thread is held at the first entry's
// outcome, the helpers write the next entries ahead, each whole and with its time in a file
// without a name yet, never more than the entries held ahead; none is named before its turn, and
// in the end every one is under its name with its time. So they do into one folder made earlier
// and into folders each entry makes (ahead of its turn: no earlier entry is named as one of them).
TEST(ArchiveExtractThreads, SmallEntriesAreWrittenAheadOnTheHelpers) {
    struct Case {
        const char* name;
        std::function<std::string(int)> path;
    };
    const std::vector<Case> cases = {
        {"one folder", [](int i) { return "f/small" + std::to_string(i) + ".txt"; }},
        {"a new folder each", [](int i) { return std::string("f") + std::to_string(i) + "/g/small.txt"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        constexpr unsigned kThreads = 2;
        constexpr int kEntries = 120;
        constexpr time_t kFirstTime = 1400000000;
        const auto content = [](int i) { return SampleText(200 + static_cast<size_t>(i) * 7, 100 + static_cast<unsigned>(i)); };
        {
            ArchiveObject archive;
            ASSERT_TRUE(archive.ArchiveOpen(dir / "small.zip", ArchiveOpenMode::create));
            for (int i = 0; i < kEntries; ++i) {
                const std::string source = dir.WriteFile("src/" + std::to_string(i), content(i));
                const struct timespec times[2] = {{kFirstTime + i, 0}, {kFirstTime + i, 0}};
                ASSERT_EQ(utimensat(AT_FDCWD, source.c_str(), times, 0), 0);
                archive.ArchiveAddFile(source, c.path(i));
            }
            archive.ArchiveClose();
        }
        const std::string out = dir / "out";
        // The files this process holds open in out without a name (the system shows them as
        // "out/f/#<inode> (deleted)") that are whole and carry their entry's time; an entry is known
        // by its size and time, each its own. A temporary name in a folder would be a fault.
        const auto writtenAhead = [&] {
            int whole = 0;
            for (const auto& name : fs::recursive_directory_iterator(out))
                EXPECT_FALSE(IsTempFileName(name.path().filename())) << name.path();
            for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
                std::error_code error;
                const std::string target = fs::read_symlink(fd.path(), error).string();
                struct stat st {};
                if (error || target.rfind(out + "/", 0) != 0 || target.find("/#") == std::string::npos ||
                    stat(fd.path().c_str(), &st) != 0)
                    continue;
                const auto i = static_cast<int>(st.st_mtime - kFirstTime);
                if (i >= 0 && i < kEntries && static_cast<size_t>(st.st_size) == content(i).size())
                    ++whole;
            }
            return whole;
        };
        std::vector<uint64_t> indices(kEntries);
        for (uint64_t i = 0; i < indices.size(); ++i)
            indices[i] = i;
        int aheadSeen = 0;
        bool namedEarly = false;
        std::vector<uint64_t> told;
        ArchiveObject archive;
        ASSERT_TRUE(archive.ArchiveOpen(dir / "small.zip"));
        ASSERT_TRUE(archive.ArchiveExtractEntries(indices, out, true, kThreads, [&](uint64_t index, const CZipException* failure) {
            EXPECT_EQ(failure, nullptr);
            told.push_back(index);
            if (index == 0) {
                EXPECT_TRUE(testsupport::WaitFor([&] { return writtenAhead() >= 8; })) << "nothing written ahead";
                aheadSeen = writtenAhead();
                namedEarly = fs::exists(out + "/" + c.path(1));
            }
            return true;
        }));
        EXPECT_FALSE(namedEarly);
        EXPECT_LE(aheadSeen, 16 * static_cast<int>(kThreads));
        ASSERT_EQ(told.size(), indices.size());
        EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
        for (int i = 0; i < kEntries; ++i) {
            const std::string path = out + "/" + c.path(i);
            EXPECT_EQ(testsupport::ReadWholeFile(path), content(i)) << path;
            struct stat st {};
            ASSERT_EQ(stat(path.c_str(), &st), 0);
            EXPECT_EQ(st.st_mtime, kFirstTime + i) << path;
        }
        EXPECT_EQ(writtenAhead(), 0);
        // every descriptor the extraction opened below its target folder, files and folders, is
        // closed by its end (those of named files on the helpers); the archive keeps the target
        // folder itself open for its next extraction
        std::vector<std::string> stillOpen;
        for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
            std::error_code error;
            const std::string target = fs::read_symlink(fd.path(), error).string();
            if (!error && target.rfind(out + "/", 0) == 0)
                stillOpen.push_back(target);
        }
        EXPECT_EQ(stillOpen, std::vector<std::string>());
    }
}

// The run that extracts is paused from its own callback inside a large entry: it comes to
// hold at its checkpoint while its helpers have entries in hand (they wait at their next
// buffer, which the thread tests show), and once resumed it ends as if it had never paused.
TEST(ArchiveExtractThreads, PausingTheCallingThreadHoldsTheExtraction) {
    testsupport::TempDir dir;
    MakeArchive(dir, dir / "a.zip", ArchiveEncryption::none);
    const Outcome alone = ExtractWithThreads(dir / "a.zip", dir / "t1", "", 1);

    std::atomic<bool> pausedItself{false};
    Outcome helped;
    FunctionThread run([&] {
        bool once = false;
        helped = ExtractWithThreads(dir / "a.zip", dir / "t4", "", 4, [&](const Recorder& r) {
            if (!once && r.m_szFileInZip == "c/d/large2.bin") {
                once = true;
                Thread::Current()->Suspend();
                pausedItself = true;
            }
            return false;
        });
        return 0;
    });
    ASSERT_TRUE(run.Create());
    run.Resume();
    ASSERT_TRUE(testsupport::WaitFor([&] { return pausedItself.load() && run.Handle().IsHeld(); }));
    EXPECT_TRUE(run.Handle().IsHeld());
    run.Resume();
    ASSERT_EQ(run.Wait(60000), WaitResult::Signalled);
    ExpectSame(alone, helped);
}

}  // namespace
