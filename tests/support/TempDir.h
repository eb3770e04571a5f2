#pragma once
// A temporary folder for one test, removed with everything in it when the test ends.

#include <string>

namespace testsupport {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder's path, without a trailing '/'.
    const std::string& Path() const { return m_path; }
    // Path() + "/" + name.
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

    // Writes a file below the folder (creating its parent folders) and returns its full path.
    std::string WriteFile(const std::string& relative, const std::string& content) const;
    std::string ReadFile(const std::string& relative) const;

private:
    std::string m_path;
};

// The whole content of a file anywhere; empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);

// The folder of the checked-in test inputs (tests/fixtures).
std::string FixturesDir();

}  // namespace testsupport
