#pragma once
// A backup folder in a temporary directory, a configuration that points at it, and the checked-in
// BkFiles.lst and description files with "@ROOT@" standing for the temporary directory.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/core/FileUtil.h"
#include "projects/archives/CBkArchiveIndex.h"
#include "projects/config/CZkBkConfig.h"
#include "tests/support/TempDir.h"

namespace archivestest {

// The whole file into `content`; false (content empty) when it cannot be read.
inline bool ReadText(const std::string& path, std::string& content) {
    const platform::Result<std::string> read = platform::ReadWholeFile(path);
    content = read ? *read : std::string();
    return read.Ok();
}

inline std::string Fixture(const std::string& name, const std::string& root) {
    std::string content;
    EXPECT_TRUE(ReadText(testsupport::FixturesDir() + "/archives/" + name, content)) << name;
    for (size_t pos = 0, at; (at = content.find("@ROOT@", pos)) != std::string::npos; pos = at + root.size())
        content.replace(at, 6, root);
    return content;
}

class ArchiveIndexTest : public ::testing::Test {
protected:
    ArchiveIndexTest() : config(dir / "QuentoBackup.ini") { config.BackupFolder = Bk(); }

    std::string Root() const { return dir.Path(); }
    std::string Bk() const { return dir / "bk/"; }
    // A file below the temporary directory; returns its full path.
    std::string Touch(const std::string& relative, const std::string& content = "zip") const {
        return dir.WriteFile(relative, content);
    }
    void WriteIndexFile(const std::string& folder, const std::string& content) const {
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(platform::WriteFileAtomic(folder + "BkFiles.lst", content));
    }
    // BkFiles.lst lines in the stored form, CR LF ended.
    static std::string Lines(std::initializer_list<std::string> lines) {
        std::string text;
        for (const std::string& line : lines)
            text += line + "\r\n";
        return text;
    }
    std::unique_ptr<CBkArchiveIndex> LoadedIndex() {
        auto index = std::make_unique<CBkArchiveIndex>(&config);
        index->Load();
        return index;
    }

    testsupport::TempDir dir;
    CZkBkConfig config;
};

}  // namespace archivestest
