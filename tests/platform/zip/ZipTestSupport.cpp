#include "ZipTestSupport.h"

#include <fcntl.h>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <random>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/zip/ArchiveObject.h"

extern char** environ;
namespace fs = std::filesystem;

namespace ziptest {

int RunProgram(const std::vector<std::string>& argv, std::string* output, const std::string& cwd) {
    char outName[] = "/tmp/qbzip-run-XXXXXX";
    const int outFd = mkstemp(outName);
    if (outFd < 0)
        throw std::runtime_error("no temporary file");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    posix_spawn_file_actions_adddup2(&actions, outFd, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (!cwd.empty())
        posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    // peers mangle non-ASCII names in the C locale
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "LC_ALL=", 7) != 0)
            env.push_back(*e);
    }
    char utf8[] = "LC_ALL=C.UTF-8";
    env.push_back(utf8);
    env.push_back(nullptr);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    close(outFd);
    int status = -1;
    if (rc == 0)
        waitpid(pid, &status, 0);
    if (output)
        *output = ReadBytes(outName);
    unlink(outName);
    if (rc != 0)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Tree SampleTree() {
    std::mt19937 rng(42);
    std::string random(300000, '\0');
    for (char& c : random)
        c = static_cast<char>(rng());
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "line " + std::to_string(i) + " of a text that compresses well\n";
    return {
        {"text.txt", text},
        {"random.bin", random},
        {"empty.txt", ""},
        {"deep/er/folder/small.txt", "small"},
        {"caf\xc3\xa9/\xc3\xb1" "ame.txt", "non-ASCII name"},
    };
}

void WriteTree(const std::string& root, const Tree& tree) {
    for (const auto& [name, content] : tree) {
        const fs::path p = fs::path(root) / name;
        fs::create_directories(p.parent_path());
        WriteBytes(p.string(), content);
    }
}

Tree ReadTree(const std::string& root) {
    Tree tree;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file())
            tree[fs::relative(entry.path(), root).generic_string()] = ReadBytes(entry.path().string());
    }
    return tree;
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

void WriteArchive(const std::string& path, const std::string& root, const Tree& tree, platform::ArchiveCompression method,
                  platform::ArchiveEncryption encryption, const std::string& password) {
    platform::ArchiveObject archive;
    archive.ArchiveOpen(path, platform::ArchiveOpenMode::create);
    archive.ArchiveSetCompressionMethod(method);
    archive.ArchiveSetPassword(password);
    archive.ArchiveSetEncryption(encryption);
    for (const auto& [name, content] : tree)
        archive.ArchiveAddFile(root + "/" + name, name);
    archive.ArchiveClose();
}

int Python(const std::string& script, const std::vector<std::string>& args, std::string* output) {
    std::vector<std::string> argv = {"/usr/bin/python3", "-c", script};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(argv, output);
}

}  // namespace ziptest
