#pragma once
// Root's program home in a folder another user can write (root started with her HOME, as `sudo -E`
// does), and her move while the program runs: the home renamed away beside it, and her own folder,
// or a link to a folder only root may write, put at its name.

#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/OtherUser.h"
#include "tests/support/TempDir.h"
#include "tests/support/UnsafeProgramHomes.h"

namespace windowtest {

struct SwappedHome {
    SwappedHome() {
        ::chmod(dir.Path().c_str(), 0755);
        std::filesystem::create_directory(shared);
        ok = ::chown(shared.c_str(), testsupport::kNobody, testsupport::kNobody) == 0;
        std::filesystem::create_directory(rootsOnly);
        ::chmod(rootsOnly.c_str(), 0700);
    }

    // Her move, in a process of hers, then `after` there (her own files in her folder): 0 when done.
    int Swap(bool link, int (*after)(const std::string& home) = nullptr) const {
        return testsupport::RunAsUser(testsupport::kNobody, [&] {
            if (::rename(home.c_str(), moved.c_str()) != 0)
                return 1;
            if (link)
                return ::symlink(rootsOnly.c_str(), home.c_str()) == 0 ? 0 : 2;
            if (::mkdir(home.c_str(), 0755) != 0 || ::chmod(home.c_str(), 0755) != 0)
                return 2;
            return after ? after(home) : 0;
        });
    }

    // A test's rows: her own folder put at the home's name, and a link (the column "link").
    static void AddRows() {
        QTest::addColumn<bool>("link");
        QTest::newRow("her folder") << false;
        QTest::newRow("a link to root's folder") << true;
    }

    // The names in `folder`, for a failure's message.
    static std::string Names(const std::string& folder) {
        std::string names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names += " " + entry.path().filename().string();
        return names;
    }

    testsupport::TempDir dir;
    const std::string shared = dir / "hers";  // her folder, where root's home lies
    const std::string home = shared + "/QuentoBackup";
    const std::string moved = shared + "/moved";
    const std::string rootsOnly = dir / "roots-only";
    bool ok = false;
};

}  // namespace windowtest
