// A program that saves a folder whole (a new folder written beside it, put at its name in one
// exchange or by rename, the old one removed) three times while a run stores the folder's files:
// every file is stored, each one whole version; those read from a folder put in place after the run
// opened its own are told with an N line. So too when the folder saved whole is the root itself.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <unistd.h>

#include "platform/zip/ArchiveObject.h"
#include "tests/engine/run/TreeChangeRun.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSavedFiles = 2000;
constexpr int kRunsEach = 3;

std::string SavedName(int index) { return "f" + std::to_string(index) + ".txt"; }
std::string SavedBytes(int version, int index) { return "version " + std::to_string(version) + " of " + SavedName(index); }

// Whether `bytes` are one whole version of the file `index`.
bool WholeVersion(const std::string& bytes, int index) {
    const std::string tail = " of " + SavedName(index);
    if (!bytes.starts_with("version ") || !bytes.ends_with(tail))
        return false;
    const std::string number = bytes.substr(8, bytes.size() - 8 - tail.size());
    return !number.empty() && number.find_first_not_of("0123456789") == std::string::npos;
}

void WriteVersion(const std::string& folder, int version) {
    ASSERT_TRUE(fs::create_directory(folder)) << folder;
    for (int i = 0; i < kSavedFiles; ++i) {
        const std::string bytes = SavedBytes(version, i);
        const int fd = ::open((folder + "/" + SavedName(i)).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(fd);
    }
}

// How the new folder takes the name.
enum class PutInPlace { Exchange, Rename };

struct SaveCase {
    const char* name;
    const char* saved;  // the folder saved whole, below the home: the root "tree" or a folder in it
    PutInPlace way;
};

void PrintTo(const SaveCase& save, std::ostream* out) { *out << save.name; }

const SaveCase kSaves[] = {
    {"FolderExchanged", "tree/doc", PutInPlace::Exchange},
    {"FolderRenamed", "tree/doc", PutInPlace::Rename},
    {"RootExchanged", "tree", PutInPlace::Exchange},
};

// A thread that saves the folder `saved` whole each time it is asked to, beside the run; version 0
// is the one written before the run.
class FolderSaver {
public:
    FolderSaver(std::string saved, PutInPlace way) : m_saved(std::move(saved)), m_way(way) {}
    ~FolderSaver() { Stop(); }

    void Start() {
        m_thread = std::thread([this] { Work(); });
    }
    void Stop() {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }
    // Asks for one more save and waits for it to end; false after a minute without it, or when a
    // save failed.
    bool SaveAgain() {
        std::unique_lock lock(m_mutex);
        const int wanted = ++m_asked;
        m_changed.notify_all();
        return m_changed.wait_for(lock, std::chrono::minutes(1), [&] { return m_saves >= wanted || m_failed; }) &&
               !m_failed;
    }
    int Saves() {
        std::lock_guard lock(m_mutex);
        return m_saves;
    }

private:
    void Work() {
        for (int version = 1;; ++version) {
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return m_stop || m_asked > m_saves; });
                if (m_stop)
                    return;
            }
            const bool saved = SaveOnce(version);
            std::lock_guard lock(m_mutex);
            m_failed = m_failed || !saved;
            ++m_saves;
            m_changed.notify_all();
        }
    }
    // A new folder written beside the old one, put at its name, and the old one removed.
    bool SaveOnce(int version) {
        const std::string fresh = m_saved + ".new";
        const std::string old = m_saved + ".old";
        WriteVersion(fresh, version);
        bool put = false;
        if (m_way == PutInPlace::Exchange)
            put = renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, m_saved.c_str(), RENAME_EXCHANGE) == 0 &&
                  std::rename(fresh.c_str(), old.c_str()) == 0;
        else
            put = std::rename(m_saved.c_str(), old.c_str()) == 0 && std::rename(fresh.c_str(), m_saved.c_str()) == 0;
        std::error_code failed;
        fs::remove_all(old, failed);
        return put && !failed && !::testing::Test::HasFatalFailure();
    }

    const std::string m_saved;
    const PutInPlace m_way;
    // the saves asked for and made, under the mutex
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_asked = 0;
    int m_saves = 0;
    bool m_failed = false;
    bool m_stop = false;
    std::thread m_thread;
};

class RunFolderSavedWhole : public ::testing::TestWithParam<SaveCase> {};

TEST_P(RunFolderSavedWhole, EveryFileIsStoredAsOneWholeVersion) {
    const SaveCase& save = GetParam();
    for (int run = 1; run <= kRunsEach; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        testsupport::TreeChangeHome home;
        const std::string saved = home.dir / save.saved;
        fs::remove_all(saved);
        WriteVersion(saved, 0);
        const std::string below = std::string(save.saved) == "tree" ? "" : "doc/";

        // Saved at three points of the store, each time a fifth, a half and four fifths of the files
        // are read: the reads wait for the save, and the folder the run opened is removed while
        // files of it are still to be stored, however fast the run goes.
        FolderSaver saver(saved, save.way);
        home.starter.afterCollect = [&] { saver.Start(); };
        std::atomic<int> reads{0};
        std::atomic<int> missedSaves{0};
        platform::ArchiveSetFileReadHook([&](const std::string&) {
            const int read = ++reads;
            if ((read == kSavedFiles / 5 || read == kSavedFiles / 2 || read == kSavedFiles * 4 / 5) && !saver.SaveAgain())
                ++missedSaves;
        });
        const testsupport::TreeRunEnd end = home.Run();
        platform::ArchiveSetFileReadHook(nullptr);
        saver.Stop();

        EXPECT_EQ(missedSaves, 0);
        EXPECT_EQ(saver.Saves(), 3);
        EXPECT_EQ(end.result, CZkBackupThread::kResultOk) << home.Log();
        EXPECT_EQ(end.errors, 0) << home.Log();
        EXPECT_EQ(end.warnings, 0) << home.Log();
        const std::string log = home.Log();
        EXPECT_EQ(log.find("No se guarda ["), std::string::npos) << log.substr(0, 4000);
        EXPECT_NE(log.find("#N#PRJ#Docs#[" + home.Tree() + "/" + below + "f"), std::string::npos)
            << "no file was read from a folder saved after the run opened its own";
        const std::map<std::string, std::string> archived = home.Archived();
        int stored = 0;
        int torn = 0;
        for (int i = 0; i < kSavedFiles; ++i) {
            const auto file = archived.find(below + SavedName(i));
            if (file == archived.end())
                continue;
            ++stored;
            if (!WholeVersion(file->second, i))
                ++torn;
        }
        EXPECT_EQ(stored, kSavedFiles);
        EXPECT_EQ(torn, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Saves, RunFolderSavedWhole, ::testing::ValuesIn(kSaves),
                         [](const ::testing::TestParamInfo<SaveCase>& info) { return std::string(info.param.name); });

}  // namespace
