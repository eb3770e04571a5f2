#include "tests/support/TempDir.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/core/NamedLock.h"
#include "platform/core/Places.h"

namespace fs = std::filesystem;

namespace testsupport {

namespace {

// Undoes the %XX escapes of a lock file's name.
std::string Unescape(const std::string& encoded) {
    std::string name;
    for (size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] == '%' && i + 2 < encoded.size() && std::isxdigit(static_cast<unsigned char>(encoded[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(encoded[i + 2]))) {
            name += static_cast<char>(std::stoi(encoded.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            name += encoded[i];
        }
    }
    return name;
}

// Named locks leave their lock files behind by design (removing one races with its next user).
// Those named after files in a test's folder go with the folder: the escaped names are read back,
// and the shortened names of very long paths are found from the paths still in the folder.
void RemoveLockFilesOf(const std::string& folder) {
    const fs::path lockFolder = fs::path(platform::NamedLock::LockFilePathFor("x")).parent_path();
    const std::string prefix = "QuentoBackup-";
    const std::string suffix = ".lock";
    std::error_code ec;
    for (auto it = fs::directory_iterator(lockFolder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string file = it->path().filename();
        if (file.size() <= prefix.size() + suffix.size() || file.rfind(prefix, 0) != 0 ||
            file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const std::string name = Unescape(file.substr(prefix.size(), file.size() - prefix.size() - suffix.size()));
        if (name.rfind(folder + "/", 0) == 0) {
            std::error_code removeError;
            fs::remove(it->path(), removeError);
        }
    }
    for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // escaping at most triples a name, and names are shortened only past 180 bytes
        if (it->path().native().size() * 3 <= 180)
            continue;
        std::error_code removeError;
        fs::remove(platform::NamedLock::LockFilePathFor(it->path().string()), removeError);
    }
}

// A program home in the test's folder has its work folder in the system's temporary folder, named
// after the home's path: it goes with the test's folder.
void RemoveProgramTempFoldersOf(const std::string& folder) {
    std::error_code ec;
    const auto removeFor = [](const std::string& home) {
        std::error_code removeError;
        const fs::path temp = platform::ProgramTempFolderOf(home);
        if (fs::is_directory(fs::symlink_status(temp, removeError)))
            fs::remove_all(temp, removeError);
    };
    removeFor(folder);
    for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_directory(ec) && !it->is_symlink(ec))
            removeFor(it->path().string());
    }
}

}  // namespace

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "qbtest-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    m_path = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Tests may leave read-only folders behind; give write access back before removing.
    for (auto it = fs::recursive_directory_iterator(m_path, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ec);
    RemoveLockFilesOf(m_path);
    RemoveProgramTempFoldersOf(m_path);
    fs::remove_all(m_path, ec);
}

std::string TempDir::WriteFile(const std::string& relative, const std::string& content) const {
    fs::path path = fs::path(m_path) / relative;
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
    return path.string();
}

std::string TempDir::ReadFile(const std::string& relative) const { return ReadWholeFile(fs::path(m_path) / relative); }

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Through the stream's buffer at once, not a character at a time: the tests are built unoptimised.
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

std::string FixturesDir() {
    const char* dir = std::getenv("QB_FIXTURES");
    return dir ? dir : "tests/fixtures";
}

}  // namespace testsupport
