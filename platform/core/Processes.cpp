/*
 * Reads facts about running processes out of /proc and acts on a few of them through system calls.
 * EnumProcesses gathers the numeric folder names first, sorts them, and only then asks
 * ProcessExePath for each id it hands to the visitor. Arguments and environment share one reader
 * of zero-separated texts. Functions that take a SystemTree build their /proc paths through it,
 * while OwnStatusField reads the real /proc/self.
 */
#include "platform/core/Processes.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <signal.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/core/DirectoryReader.h"
#include "platform/core/TextParts.h"

namespace platform {

uint32_t CurrentProcessId() { return static_cast<uint32_t>(getpid()); }

bool ErrorOutputIsTerminal() { return isatty(STDERR_FILENO) != 0; }

bool RunInChildProcess(const std::function<void()>& work) {
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        work();
        // _Exit skips the exit handlers and static destructors the child inherited from its
        // parent, which must run in the parent only.
        std::_Exit(0);
    }
    int status = 0;
    // A signal can interrupt the wait before the child has ended, so only EINTR repeats it.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return true;
}

std::string OwnStatusField(const std::string& name) {
    std::ifstream status("/proc/self/status");
    // The colon makes the match exact: "Cap" does not find the line "CapEff:".
    const std::string prefix = name + ":";
    for (std::string line; std::getline(status, line);) {
        if (line.compare(0, prefix.size(), prefix) != 0)
            continue;
        return Trimmed(std::string_view(line).substr(prefix.size()));
    }
    return {};
}

void EndProcessNow(int exitCode) { std::_Exit(exitCode); }

// An id of 0 is refused because kill would then signal the caller's whole process group.
bool AskProcessToEnd(uint32_t pid) { return pid > 0 && kill(static_cast<pid_t>(pid), SIGTERM) == 0; }

std::string ProcessExePath(uint32_t pid, const SystemTree& tree) {
    const std::string link = tree.Path("/proc/" + std::to_string(pid) + "/exe");
    std::string target(4096, '\0');
    const ssize_t n = readlink(link.c_str(), target.data(), target.size());
    // readlink cuts a long target without an error, so a result that fills all 4096 bytes may be
    // incomplete and counts as unreadable.
    if (n <= 0 || static_cast<size_t>(n) >= target.size())
        return {};
    target.resize(static_cast<size_t>(n));
    // The kernel marks a program file replaced or removed since the start (an upgrade) with this
    // suffix; the program is still known by its path. A file really named so is left as it is.
    constexpr std::string_view kDeleted = " (deleted)";
    if (target.size() > kDeleted.size() && target.ends_with(kDeleted) && access(target.c_str(), F_OK) != 0)
        target.resize(target.size() - kDeleted.size());
    return target;
}

namespace {

// A file of /proc/PID whose texts each end with a zero byte.
std::vector<std::string> ZeroEndedTexts(uint32_t pid, const char* name, const SystemTree& tree) {
    std::ifstream file(tree.Path("/proc/" + std::to_string(pid) + "/" + name), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> texts;
    for (size_t start = 0; start < text.size();) {
        // A last text without its zero byte ends at the end of the file. For "ls", zero, "-l",
        // zero (6 bytes) the texts start at 0 and 3, and start = 6 ends the loop. Two zeros in a
        // row give an empty text, so an empty argument keeps its place.
        const size_t end = std::min(text.find('\0', start), text.size());
        texts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return texts;
}

}  // namespace

std::vector<std::string> ProcessArguments(uint32_t pid, const SystemTree& tree) {
    return ZeroEndedTexts(pid, "cmdline", tree);
}

std::vector<std::string> ProcessEnvironment(uint32_t pid, const SystemTree& tree) {
    return ZeroEndedTexts(pid, "environ", tree);
}

bool ProcessOfThisUser(uint32_t pid, const SystemTree& tree) {
    struct stat info {};
    return stat(tree.Path("/proc/" + std::to_string(pid)).c_str(), &info) == 0 && info.st_uid == geteuid();
}

bool EnumProcesses(const ProcessVisitor& visit, const SystemTree& tree) {
    DirectoryReader reader;
    if (!reader.Open(tree.Path("/proc"), DirectoryReader::Detail::KindOnly))
        return false;
    std::vector<uint32_t> pids;
    for (DirectoryItem item; reader.Next(item);) {
        const std::string& name = item.name;
        uint32_t pid = 0;
        auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
        // The whole name must be a number that fits: "123" is taken, "self" and "12a" are not.
        if (error == std::errc() && end == name.data() + name.size())
            pids.push_back(pid);
    }
    std::sort(pids.begin(), pids.end());
    // A process may end between the listing and this visit; its path is then empty, but the
    // visitor is still called.
    for (uint32_t pid : pids) {
        if (!visit(pid, ProcessExePath(pid, tree)))
            break;
    }
    return true;
}

}  // namespace platform
