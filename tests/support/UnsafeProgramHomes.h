#pragma once
// Program homes a start must refuse, for the tests of every program that opens one (the program
// itself, backupbench): a link or another user's folder where a private folder of the program
// belongs, a lock file that cannot hold a lock. Each stands in a test's folder beside "hers", an
// empty folder of another user that the links lead to: a refused start leaves it empty.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/OtherUser.h"

namespace testsupport {

struct UnsafeProgramHome {
    const char* name;
    void (*prepare)(const std::string& home, const std::string& hers);
    // The start's first words on standard error, "@" standing for the home.
    const char* said;
};

inline void MakeHomeFolder(const std::string& home) {
    std::filesystem::create_directory(home);
    ::chmod(home.c_str(), 0700);
}

inline void MakeOthersFolder(const std::string& path) {
    std::filesystem::create_directory(path);
    ::chmod(path.c_str(), 0755);
    (void)!::chown(path.c_str(), kNobody, kNobody);
}

inline const std::vector<UnsafeProgramHome>& UnsafeProgramHomes() {
    static const std::vector<UnsafeProgramHome> cases = {
        {"LinkAtHome", [](const std::string& home, const std::string& hers) { std::filesystem::create_directory_symlink(hers, home); },
         "QuentoBackup: en @ hay un enlace donde debe estar una carpeta propia del programa"},
        {"HomeOfAnotherUser", [](const std::string& home, const std::string&) { MakeOthersFolder(home); },
         "QuentoBackup: la carpeta del programa @ pertenece a otro usuario"},
        {"LinkAtBackup",
         [](const std::string& home, const std::string& hers) {
             MakeHomeFolder(home);
             std::filesystem::create_directory_symlink(hers, home + "/Backup");
         },
         "QuentoBackup: en @/Backup hay un enlace donde debe estar una carpeta propia del programa"},
        {"BackupOfAnotherUser",
         [](const std::string& home, const std::string&) {
             MakeHomeFolder(home);
             MakeOthersFolder(home + "/Backup");
         },
         "QuentoBackup: la carpeta del programa @/Backup pertenece a otro usuario"},
        {"LinkAtProjects",
         [](const std::string& home, const std::string& hers) {
             MakeHomeFolder(home);
             std::filesystem::create_directory_symlink(hers, home + "/Projects");
         },
         "QuentoBackup: en @/Projects hay un enlace donde debe estar una carpeta propia del programa"},
        {"FolderAtLockFile",
         [](const std::string& home, const std::string&) {
             MakeHomeFolder(home);
             std::filesystem::create_directory(home + "/QuentoBackup.lock");
         },
         "QuentoBackup: no se puede bloquear la carpeta del programa @ con el archivo @/QuentoBackup.lock (es una "
         "carpeta)"},
        {"DanglingLinkAtLockFile",
         [](const std::string& home, const std::string& hers) {
             MakeHomeFolder(home);
             std::filesystem::create_symlink(hers + "/lock", home + "/QuentoBackup.lock");
         },
         "QuentoBackup: no se puede bloquear la carpeta del programa @ con el archivo @/QuentoBackup.lock (es un "
         "enlace)"},
        {"FifoAtLockFile",
         [](const std::string& home, const std::string&) {
             MakeHomeFolder(home);
             ::mkfifo((home + "/QuentoBackup.lock").c_str(), 0600);
         },
         "QuentoBackup: no se puede bloquear la carpeta del programa @ con el archivo @/QuentoBackup.lock (no es "
         "un archivo normal)"},
        // Her file (or a hard link to it) at the lock's name: the program would write its line into it.
        {"LockFileOfAnotherUser",
         [](const std::string& home, const std::string&) {
             MakeHomeFolder(home);
             const std::string lock = home + "/QuentoBackup.lock";
             (void)!::close(::open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644));
             (void)!::chown(lock.c_str(), kNobody, kNobody);
         },
         "QuentoBackup: no se puede bloquear la carpeta del programa @ con el archivo @/QuentoBackup.lock (pertenece "
         "a otro usuario)"},
    };
    return cases;
}

// `said` with the home in place of "@".
inline std::string SaidFor(const UnsafeProgramHome& unsafe, const std::string& home) {
    std::string text = unsafe.said;
    for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + home.size()))
        text.replace(at, 1, home);
    return text;
}

// Her folder as she made it: another user's, empty, its mode untouched.
inline bool LeftAsShePutIt(const std::string& hers) {
    struct stat st {};
    return ::stat(hers.c_str(), &st) == 0 && st.st_uid == kNobody && (st.st_mode & 07777) == 0755 &&
           std::filesystem::is_empty(hers);
}

}  // namespace testsupport
