#pragma once
// What the tests of extraction through links share: the files found below a folder, and an
// archive's whole extraction with each entry's outcome.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/zip/ArchiveObject.h"

namespace ziptest {

// Every regular file below `root` (links not followed).
inline std::vector<std::string> FilesBelow(const std::string& root) {
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    std::error_code error;
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        if (it->is_regular_file(error) && !it->is_symlink(error))
            files.push_back(it->path().string());
    }
    return files;
}

struct Outcomes {
    std::map<uint64_t, std::string> failures;  // index -> the failure's text
    size_t extracted = 0;
};

// Extracts every entry of the archive below target on `threads` threads.
inline Outcomes ExtractAll(const std::string& archivePath, const std::string& target, unsigned threads) {
    platform::ArchiveObject archive;
    Outcomes outcomes;
    if (!archive.ArchiveOpen(archivePath))
        return outcomes;
    std::vector<uint64_t> indices(archive.ArchiveGetEntryCount());
    for (uint64_t i = 0; i < indices.size(); ++i)
        indices[i] = i;
    archive.ArchiveExtractEntries(indices, target, true, threads,
                                  [&](uint64_t index, const platform::CZipException* failure) {
                                      if (failure)
                                          outcomes.failures[index] = platform::ArchiveErrorText(*failure);
                                      else
                                          ++outcomes.extracted;
                                      return true;
                                  });
    return outcomes;
}

// Names a test case by its thread count, "Threads4".
inline std::string ThreadsName(const ::testing::TestParamInfo<unsigned>& info) {
    return "Threads" + std::to_string(info.param);
}

}  // namespace ziptest
