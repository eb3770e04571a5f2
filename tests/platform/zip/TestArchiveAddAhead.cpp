// Small files read and compressed ahead on the archive's workers (ArchiveAddAhead): the archive is
// the same bytes as one written file by file on one thread, with the same outcome for every file
// (stored, failed its open test, refused by the archive, stopped), encrypted ones read back, and a
// paused writer holds the workers.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "ParallelArchives.h"
#include "platform/core/ExclusiveOpen.h"
#include "platform/core/Thread.h"
#include "platform/zip/ArchiveAddAhead.h"
#include "platform/zip/ArchiveObject.h"
#include "platform/zip/CZipException.h"
#include "platform/zip/ZipDeflateWorkers.h"
#include "tests/support/OpenFileLimitGuard.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

using namespace platform;
using namespace ziptest;

namespace {

// The queue's depth in these tests: the least it has, so that a tree of a few hundred files goes
// round it.
constexpr size_t kDepth = ArchiveAddAhead::kMinDepth;

// Files of this size and less are small ones; larger ones go through more than one buffer.
constexpr uint64_t kSmallFileSize = 128 * 1024;

struct Source {
    std::string name;  // the entry's name ("" is refused by the archive)
    std::string file;  // below src/
};

// Files of every kind a tree of small files holds: empty, text, random bytes (stored), a file
// just under and one over the size read ahead, a missing file, a FIFO and a name no entry takes.
struct SmallFileTree {
    testsupport::TempDir dir;
    std::vector<Source> sources;

    SmallFileTree() {
        const std::vector<std::pair<std::string, std::string>> files = {
            {"empty", ""},
            {"a.txt", Text(1000, 1)},
            {"b.txt", Text(5000, 2)},
            {"random.bin", Random(3000, 3)},
            {"head.txt", Text(kExclusiveReadHead, 4)},
            {"under.txt", Text(kSmallFileSize, 5)},
            {"over.txt", Text(kSmallFileSize + 1, 6)},
            {"random-large.bin", Random(200000, 7)},
        };
        for (int round = 0; round < 3; ++round) {
            for (const auto& [name, content] : files) {
                const std::string file = std::to_string(round) + "/" + name;
                dir.WriteFile("src/" + file, content);
                sources.push_back({file, file});
            }
        }
        sources.insert(sources.begin() + 3, Source{"missing.txt", "missing.txt"});
        EXPECT_EQ(mkfifo((dir / "src/fifo").c_str(), 0600), 0);
        sources.insert(sources.begin() + 5, Source{"fifo", "fifo"});
        sources.insert(sources.begin() + 7, Source{"", "0/a.txt"});
        for (size_t i = 0; i < kDepth + 50; ++i) {  // more than are queued ahead at once
            const std::string file = "many/f" + std::to_string(i) + ".txt";
            dir.WriteFile("src/" + file, Text(100 + 37 * static_cast<size_t>(i), 100 + i));
            sources.push_back({file, file});
        }
    }
};

// A callback that stops at a given report (every buffer reports).
class Stopper : public ArchiveActionCallback {
public:
    int ZipProgressStep() override { return 1; }
    bool OnProgress(uint64_t amount) override {
        ++reports;
        if (onReport)
            onReport(reports);
        return reports != stopAt && ArchiveActionCallback::OnProgress(amount);
    }
    int reports = 0;
    int stopAt = 0;
    std::function<void(int)> onReport;
};

struct AheadWritten {
    std::vector<std::string> outcomes;  // one line per file
    std::string bytes;                  // the archive's file
    size_t largerMadeAhead = 0;         // files of more than kSmallFileSize read and compressed ahead
};

// Adds the tree as the backup run does: each file's open test (made ahead, with ahead), then its
// add, each outcome taken before the next file is added.
// The run writes volumes (the backup folder's are large); small ones make entries cross into the
// next volume.
constexpr uint64_t kLargeVolumes = uint64_t{1} << 30;

AheadWritten AddTree(const SmallFileTree& tree, const std::string& name, unsigned threads, bool ahead,
                ArchiveEncryption encryption = ArchiveEncryption::none, Stopper* stopper = nullptr,
                uint64_t volumeSize = kLargeVolumes, const std::function<void(ArchiveAddAhead&)>& setUp = {},
                const std::function<void(ArchiveAddAhead&, size_t queued)>& beforeTake = {}) {
    const std::string path = tree.dir / name;
    AheadWritten written;
    {
        ArchiveObject archive;
        archive.ArchiveSetWorkerThreads(threads);
        if (stopper)
            archive.ArchiveSetProgressCallback(stopper, cbAdd | cbAddStore);
        EXPECT_TRUE(archive.ArchiveOpen(path, ArchiveOpenMode::createVolumes, volumeSize));
        if (encryption != ArchiveEncryption::none) {
            archive.ArchiveSetPassword("pw");
            archive.ArchiveSetEncryption(encryption);
        }
        std::unique_ptr<ArchiveAddAhead> prepare = ahead ? ArchiveAddAhead::For(archive) : nullptr;
        EXPECT_EQ(prepare != nullptr, ahead && threads > 1);
        if (prepare)
            prepare->LimitDepth(kDepth);
        if (prepare && setUp)
            setUp(*prepare);
        size_t queued = 0;
        const auto info = [&](const Source& s) {
            ArchiveAddInfo add;
            add.sourcePath = tree.dir / ("src/" + s.file);
            add.nameInArchive = s.name;
            return add;
        };
        for (const Source& s : tree.sources) {
            ArchiveAddInfo add = info(s);
            ExclusiveReadFile own;
            ExclusiveReadStep step = ExclusiveReadStep::Open;
            Status tested;
            if (prepare) {
                while (queued < tree.sources.size() && prepare->HasRoom())
                    prepare->Queue(info(tree.sources[queued++]));
                if (beforeTake)
                    beforeTake(*prepare, queued);
                ArchiveAddAhead::File& file = prepare->Take();
                EXPECT_EQ(file.tested.path, add.sourcePath);
                if (file.prepared && file.tested.file.size > kSmallFileSize)
                    ++written.largerMadeAhead;
                tested = file.tested.status;
                step = file.tested.step;
                add.prepared = file.prepared.get();
                add.openedSource = &file.tested.file;
            } else {
                tested = OpenExclusiveRead(add.sourcePath, own, &step);
                add.openedSource = &own;
            }
            if (!tested) {
                written.outcomes.push_back(s.file + ": test failed at " + std::to_string(static_cast<int>(step)) +
                                           ": " + tested.GetError().Text());
                continue;
            }
            try {
                archive.ArchiveAddFileWithInfo(add);
                written.outcomes.push_back(s.file + ": stored");
            } catch (const CZipException& e) {
                written.outcomes.push_back(s.file + ": " + std::to_string(e.m_iCause) + " " + ArchiveErrorText(e));
                if (e.m_iCause != CZipException::abortedSafely)
                    archive.ArchiveCloseNewEntry(true);
                if (stopper && e.m_iCause == CZipException::abortedSafely)
                    stopper->stopAt = 0;  // once
            }
        }
        prepare.reset();
        archive.ArchiveClose();
    }
    // every volume, in the order of their names (name.z01 ... name.zip)
    std::vector<std::string> volumes;
    const std::string stem = name.substr(0, name.rfind('.') + 1);
    for (const auto& item : std::filesystem::directory_iterator(tree.dir.Path())) {
        if (item.path().filename().string().starts_with(stem))
            volumes.push_back(item.path().filename().string());
    }
    std::sort(volumes.begin(), volumes.end());
    for (const std::string& volume : volumes)
        written.bytes += volume.substr(stem.size()) + ":" + tree.dir.ReadFile(volume);
    return written;
}

// The same tree with one thread and with four, files compressed ahead or not: the same outcomes
// and the same archive, byte for byte.
TEST(ArchiveAddAhead, SameArchiveAndOutcomesAsOneThread) {
    SmallFileTree tree;
    const AheadWritten one = AddTree(tree, "one.zip", 1, false);
    ASSERT_EQ(one.outcomes.size(), tree.sources.size());
    // entries that end in a later volume than their header (kept deflated, with a descriptor)
    const AheadWritten oneSmall = AddTree(tree, "one-small.zip", 1, false, ArchiveEncryption::none, nullptr, 100000);
    const AheadWritten manySmall = AddTree(tree, "many-small.zip", 4, true, ArchiveEncryption::none, nullptr, 100000);
    EXPECT_EQ(manySmall.outcomes, oneSmall.outcomes);
    EXPECT_TRUE(manySmall.bytes == oneSmall.bytes) << "volumes of 100,000 bytes differ";
    EXPECT_EQ(one.outcomes[3].rfind("missing.txt: test failed at 0: opening ", 0), 0u) << one.outcomes[3];
    EXPECT_EQ(one.outcomes[5], "fifo: test failed at 0: reading " + (tree.dir / "src/fifo") + ": not a regular file");
    EXPECT_NE(one.outcomes[7].find("0/a.txt: 100 "), std::string::npos) << one.outcomes[7];
    EXPECT_NE(one.outcomes[7].find("una entrada necesita un nombre"), std::string::npos) << one.outcomes[7];
    for (const unsigned threads : {2u, 4u}) {
        const AheadWritten many = AddTree(tree, "many" + std::to_string(threads) + ".zip", threads, true);
        EXPECT_GT(many.bytes.size(), 100000u);
        EXPECT_EQ(many.outcomes, one.outcomes);
        EXPECT_TRUE(many.bytes == one.bytes) << threads << " threads: the archives differ";
    }
    // with workers but nothing made ahead: the large-file path alone, as before
    const AheadWritten plain = AddTree(tree, "plain.zip", 4, false);
    EXPECT_TRUE(plain.bytes == one.bytes);

    // and what was written reads back
    ArchiveObject reader;
    ASSERT_TRUE(reader.ArchiveOpen(tree.dir / "many4.zip"));
    ArchiveEntryInfo info;
    uint64_t stored = 0;
    for (uint64_t i = 0; reader.ArchiveGetEntryInfo(info, i); ++i) {
        ++stored;
        EXPECT_TRUE(reader.ArchiveTestEntry(i)) << info.GetName();
        if (info.GetName().ends_with("random.bin")) {
            EXPECT_EQ(info.m_method, ArchiveCompression::store) << "not worth deflating: stored";
        }
    }
    EXPECT_EQ(stored, tree.sources.size() - 3);
}

// Files larger than the small ones, up to kLargerFile: made ahead on the workers too, each
// deflated in one call as the writing thread deflates it, so that the archive is the same bytes as
// one written without anything made ahead; also when the bytes held for them reach their
// limit: the files behind wait for room, in their order, and are made as the writer frees it, a
// limit that counts what a file made holds.
TEST(ArchiveAddAhead, LargerFilesMadeAheadAreTheWritersBytes) {
    SmallFileTree tree;
    const std::vector<std::pair<std::string, std::string>> larger = {
        {"one-block.txt", Text(256 * 1024, 11)},           // one block exactly
        {"two-blocks.txt", Text(300000, 12)},
        {"random.bin", Random(700000, 13)},                // stored: deflating did not pay
        {"four-blocks.txt", Text(1024 * 1024, 14)},        // ends on a block's end
        {"limit-less-one.txt", Text(ArchiveAddAhead::kLargerFile - 1, 15)},
        {"limit.txt", Text(ArchiveAddAhead::kLargerFile, 16)},
        {"over-limit.txt", Text(ArchiveAddAhead::kLargerFile + 1, 17)},  // written by the writing thread
    };
    std::vector<Source> sources;
    for (size_t i = 0; i < larger.size(); ++i) {
        const std::string file = "larger/" + larger[i].first;
        tree.dir.WriteFile("src/" + file, larger[i].second);
        sources.push_back({file, file});
        sources.push_back(tree.sources[i]);  // small ones and failures between them
    }
    tree.sources = sources;
    // the workers begin every file queued before the writer takes one: nothing is made on the
    // writing thread, and every larger file up to the limit is made ahead
    std::atomic<size_t> begun{0};
    const auto countBegun = [&](ArchiveAddAhead& ahead) {
        ahead.WhenAWorkerBegins([&](const std::string&) { ++begun; });
    };
    bool waited = false;
    const auto letWorkersBegin = [&](ArchiveAddAhead&, size_t queued) {
        if (!waited) {
            EXPECT_TRUE(testsupport::WaitFor([&] { return begun == queued; }));
        }
        waited = true;
    };
    const AheadWritten blocks = AddTree(tree, "blocks.zip", 4, false);
    const AheadWritten ahead =
        AddTree(tree, "ahead.zip", 4, true, ArchiveEncryption::none, nullptr, kLargeVolumes, countBegun, letWorkersBegin);
    EXPECT_EQ(ahead.outcomes, blocks.outcomes);
    EXPECT_TRUE(ahead.bytes == blocks.bytes) << "the archives differ";
    EXPECT_EQ(ahead.largerMadeAhead, larger.size() - 1) << "every larger file up to the limit";

    // more larger files than the bytes held for them allow at once (room for three: each holds
    // both its passes, a little over twice its size): the others wait for room and are made ahead
    // as the writer frees it (without that, five are made and the other seven wait until their
    // turn). The workers test side by side, so now and then a file finds the room taken by one
    // behind it that was tested first, and if what the writer frees before its turn is still too
    // little, the writer writes it itself, as it does any file the room never reaches.
    std::vector<Source> many;
    constexpr size_t kManySize = 300000;
    for (int i = 0; i < 12; ++i) {
        const std::string file = "held/f" + std::to_string(i) + ".bin";
        tree.dir.WriteFile("src/" + file, i % 2 ? Random(kManySize, 20 + i) : Text(kManySize, 20 + i));
        many.push_back({file, file});
    }
    tree.sources = many;
    begun = 0;
    waited = false;
    const auto limitAndCount = [&](ArchiveAddAhead& ahead) {
        ahead.LimitHeldBytes(7 * kManySize);
        countBegun(ahead);
    };
    const AheadWritten oneByOne = AddTree(tree, "held-blocks.zip", 4, false);
    const AheadWritten held = AddTree(tree, "held.zip", 4, true, ArchiveEncryption::none, nullptr, kLargeVolumes,
                                      limitAndCount, letWorkersBegin);
    EXPECT_EQ(held.outcomes, oneByOne.outcomes);
    EXPECT_TRUE(held.bytes == oneByOne.bytes) << "the archives differ";
    EXPECT_GE(held.largerMadeAhead, many.size() - 2);
    EXPECT_LE(held.largerMadeAhead, many.size());

    // room for none of them: each waits for room until its turn comes, and the writer writes it
    const auto noRoom = [&](ArchiveAddAhead& ahead) { ahead.LimitHeldBytes(kManySize); };
    const AheadWritten none =
        AddTree(tree, "none.zip", 4, true, ArchiveEncryption::none, nullptr, kLargeVolumes, noRoom);
    EXPECT_EQ(none.outcomes, oneByOne.outcomes);
    EXPECT_TRUE(none.bytes == oneByOne.bytes) << "the archives differ";
    EXPECT_EQ(none.largerMadeAhead, 0u);

    // as many files that compress to almost nothing, with room for the making of the four that the
    // workers make at once (five): each holds its compressed bytes once made, not the room taken for
    // its making, and every one is made ahead
    for (size_t i = 0; i < many.size(); ++i)
        tree.dir.WriteFile("src/" + many[i].file, std::string(kManySize, static_cast<char>('a' + i)));
    begun = 0;
    waited = false;
    const auto roomForFive = [&](ArchiveAddAhead& ahead) {
        ahead.LimitHeldBytes(10 * kManySize);
        countBegun(ahead);
    };
    const AheadWritten plainOneByOne = AddTree(tree, "compressed-blocks.zip", 4, false);
    const AheadWritten compressed = AddTree(tree, "compressed.zip", 4, true, ArchiveEncryption::none, nullptr,
                                            kLargeVolumes, roomForFive, letWorkersBegin);
    EXPECT_EQ(compressed.outcomes, plainOneByOne.outcomes);
    EXPECT_TRUE(compressed.bytes == plainOneByOne.bytes) << "the archives differ";
    EXPECT_EQ(compressed.largerMadeAhead, many.size());
}

// Each entry of an archive in order: its name, method, size and content as 7z extracts it with
// the password (the salts of AES entries are random, so their bytes differ from run to run).
std::vector<std::string> Decrypted(const testsupport::TempDir& dir, const std::string& name) {
    std::vector<std::string> entries;
    ArchiveObject reader;
    EXPECT_TRUE(reader.ArchiveOpen(dir / name));
    reader.ArchiveSetPassword("pw");
    const std::string out = dir / (name + ".7z");
    std::string said;
    EXPECT_EQ(testsupport::RunProgram({"7z", "x", "-y", "-ppw", "-o" + out, dir / name}, &said), 0) << said;
    ArchiveEntryInfo info;
    for (uint64_t i = 0; reader.ArchiveGetEntryInfo(info, i); ++i) {
        EXPECT_TRUE(reader.ArchiveTestEntry(i)) << info.GetName();
        entries.push_back(info.GetName() + " " + std::to_string(static_cast<int>(info.m_method)) + " " +
                          std::to_string(static_cast<int>(info.m_encryptionMethod)) + " " +
                          std::to_string(info.m_uUncomprSize) + " " + dir.ReadFile(name + ".7z/" + info.GetName()));
    }
    return entries;
}

// Encrypted entries made ahead (their AES keys derived on the workers; traditional with its check
// byte): the same outcomes, and the same entries in the same order, which 7z decrypts to the same
// content as one thread's.
TEST(ArchiveAddAhead, EncryptedEntriesReadBack) {
    if (!testsupport::HasProgram("7z"))
        GTEST_SKIP() << "needs 7z";
    SmallFileTree tree;
    for (const ArchiveEncryption encryption : {ArchiveEncryption::aes256, ArchiveEncryption::traditional}) {
        const std::string name = "enc" + std::to_string(static_cast<int>(encryption)) + ".zip";
        const AheadWritten one = AddTree(tree, "one-" + name, 1, false, encryption);
        const AheadWritten many = AddTree(tree, name, 4, true, encryption);
        EXPECT_EQ(many.outcomes, one.outcomes);
        const std::vector<std::string> oneEntries = Decrypted(tree.dir, "one-" + name);
        EXPECT_EQ(oneEntries.size(), tree.sources.size() - 3);
        EXPECT_EQ(Decrypted(tree.dir, name), oneEntries);
    }
}

// Every worker held up with the file it began (a thread the system does not run for a while):
// the writer waits for them rather than open, read or compress a file itself; every file is
// begun on a worker, and the archive is the one of one thread (with AES its entries and content).
TEST(ArchiveAddAhead, WriterWaitsForWorkersHeldUp) {
    if (!testsupport::HasProgram("7z"))
        GTEST_SKIP() << "needs 7z";
    SmallFileTree tree;
    for (const ArchiveEncryption encryption : {ArchiveEncryption::none, ArchiveEncryption::aes256}) {
        const std::string name = "held" + std::to_string(static_cast<int>(encryption)) + ".zip";
        const AheadWritten one = AddTree(tree, "one-" + name, 1, false, encryption);
        std::atomic<int> begun{0};
        std::atomic<bool> writerWaited{true};
        const AheadWritten many = AddTree(tree, name, 2, true, encryption, nullptr, kLargeVolumes, [&](ArchiveAddAhead& ahead) {
            ahead.WhenAWorkerBegins([&](const std::string&) {
                if (begun++ >= 2)
                    return;  // both workers were held: the rest go as they come
                if (!testsupport::WaitFor([&] { return ahead.CallerWaits(); }))
                    writerWaited = false;
            });
        });
        EXPECT_TRUE(writerWaited) << name;
        EXPECT_EQ(static_cast<size_t>(begun), tree.sources.size()) << name << ": files made by the writer itself";
        EXPECT_EQ(many.outcomes, one.outcomes);
        if (encryption == ArchiveEncryption::none)
            EXPECT_TRUE(many.bytes == one.bytes) << "the archives differ";
        else
            EXPECT_EQ(Decrypted(tree.dir, name), Decrypted(tree.dir, "one-" + name));
    }
}

// The queue is as deep as the descriptors the process may hold allow it (a queued file may hold
// its own and its folder's, in the queues of several runs at once): raised to what the full depth
// takes where the hard limit allows.
TEST(ArchiveAddAhead, DepthFollowsTheDescriptorsAllowed) {
    const struct {
        size_t openFiles;
        size_t depth;
    } cases[] = {{0, ArchiveAddAhead::kMinDepth},
                 {1024, ArchiveAddAhead::kMinDepth},  // a desktop session's soft limit
                 {4096, 447},                          // a hard limit some systems keep
                 {ArchiveAddAhead::kOtherDescriptors + ArchiveAddAhead::kRunsAtOnce * 2 * 601, 600},
                 {ArchiveAddAhead::kFullDepthDescriptors, ArchiveAddAhead::kDepth},
                 {1u << 20, ArchiveAddAhead::kDepth}};
    for (const auto& c : cases)
        EXPECT_EQ(ArchiveAddAhead::DepthFor(c.openFiles), c.depth) << c.openFiles << " descriptors";

    const rlim_t full = ArchiveAddAhead::kFullDepthDescriptors;
    testsupport::OpenFileLimitGuard desktop(1024);  // what a desktop session starts programs with
    ASSERT_TRUE(desktop.Ok());
    if (desktop.Hard() != RLIM_INFINITY && desktop.Hard() < full)
        GTEST_SKIP() << "the hard limit is " << desktop.Hard();
    testsupport::TempDir dir;
    {
        ArchiveObject archive;
        archive.ArchiveSetWorkerThreads(2);
        ASSERT_TRUE(archive.ArchiveOpen(dir / "a.zip", ArchiveOpenMode::createVolumes, kLargeVolumes));
        const std::unique_ptr<ArchiveAddAhead> ahead = ArchiveAddAhead::For(archive);
        ASSERT_TRUE(ahead);
        EXPECT_EQ(ahead->Depth(), ArchiveAddAhead::kDepth);
        EXPECT_GE(testsupport::OpenFileLimitGuard::Soft(), full);
        archive.ArchiveClose(ArchiveCloseMode::afterException);
    }
}

// A stop answered while a prepared file's progress is heard ends that file as a stop does when
// it is read on the writing thread: the same outcomes and the same archive.
TEST(ArchiveAddAhead, StopInAPreparedFile) {
    SmallFileTree tree;
    for (const int stopAt : {2, 9, 30}) {
        Stopper oneStopper;
        oneStopper.stopAt = stopAt;
        const AheadWritten one = AddTree(tree, "one.zip", 1, false, ArchiveEncryption::none, &oneStopper);
        Stopper manyStopper;
        manyStopper.stopAt = stopAt;
        const AheadWritten many = AddTree(tree, "many.zip", 4, true, ArchiveEncryption::none, &manyStopper);
        EXPECT_EQ(many.outcomes, one.outcomes) << "stop at " << stopAt;
        EXPECT_TRUE(many.bytes == one.bytes) << "stop at " << stopAt;
        EXPECT_NE(std::find_if(one.outcomes.begin(), one.outcomes.end(),
                               [](const std::string& o) { return o.find(": 106 ") != std::string::npos; }),
                  one.outcomes.end())
            << testing::PrintToString(one.outcomes);
    }
}

// A writer paused at a checkpoint of a prepared file's progress is held there, and goes on to the
// same end.
TEST(ArchiveAddAhead, PausedAtAPreparedFile) {
    SmallFileTree tree;
    std::atomic<bool> pausedItself{false};
    Stopper pauser;
    pauser.onReport = [&](int report) {
        if (report == 20) {
            Thread::Current()->Suspend();  // held at the next checkpoint
            pausedItself = true;
        }
    };
    AheadWritten written;
    FunctionThread run([&]() {
        written = AddTree(tree, "paused.zip", 4, true, ArchiveEncryption::none, &pauser);
        return 0;
    });
    ASSERT_TRUE(run.Create());
    run.Resume();
    ASSERT_TRUE(testsupport::WaitFor([&] { return pausedItself.load() && run.Handle().IsHeld(); }));
    const int reports = pauser.reports;
    const bool held = run.Handle().IsHeld();
    run.Resume();
    ASSERT_EQ(run.Wait(60000), WaitResult::Signalled);
    EXPECT_TRUE(held);
    EXPECT_EQ(reports, 20);
    EXPECT_EQ(written.outcomes.size(), tree.sources.size());
}

}  // namespace
