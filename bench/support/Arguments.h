#pragma once
// What the command-line drivers of the benchmarks do with their arguments alike.

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "bench/support/Usage.h"

namespace bench {

// The path made absolute and normal, without a trailing "/" (but "/" itself).
inline std::string AbsolutePath(const std::string& path) {
    std::string absolute = std::filesystem::absolute(path).lexically_normal().string();
    while (absolute.size() > 1 && absolute.back() == '/')
        absolute.pop_back();
    return absolute;
}

// The first line of a password file, without its line break; nothing when it cannot be read.
inline std::optional<std::string> ReadPasswordFile(const std::string& path) {
    std::ifstream in(path);
    if (!in)
        return std::nullopt;
    std::string line;
    std::getline(in, line);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

// Walks a command's options one at a time. A problem ends the tool with its usage (status 2):
// an option without its value, a second password, an unreadable password file, an unknown option.
class OptionWalker {
public:
    OptionWalker(int argc, char** argv, int first, const char* tool, const char* usage)
        : m_argc(argc), m_argv(argv), m_next(first), m_tool(tool), m_usage(usage) {}

    // Moves to the next option; false after the last.
    bool Next() {
        if (m_next >= m_argc)
            return false;
        m_option = m_argv[m_next++];
        return true;
    }
    bool Is(const char* name) const { return m_option == name; }

    // The value that follows the option.
    std::string Value() {
        if (m_next >= m_argc)
            Fail(m_option + " needs a value");
        return m_argv[m_next++];
    }

    // "--password P" or "--password-file FILE" (the file's first line); one of them at most.
    bool IsPassword() const { return Is("--password") || Is("--password-file"); }
    std::string Password() {
        if (m_passwordGiven)
            Fail("give one password");
        m_passwordGiven = true;
        if (Is("--password"))
            return Value();
        const std::string path = Value();
        const std::optional<std::string> password = ReadPasswordFile(path);
        if (!password)
            Fail("cannot read the password file " + path);
        return *password;
    }

    [[noreturn]] void Unknown() const { Fail("unknown option \"" + m_option + "\""); }
    [[noreturn]] void Fail(const std::string& problem) const { ExitWithUsage(m_tool, m_usage, problem); }

private:
    int m_argc;
    char** m_argv;
    int m_next;
    const char* m_tool;
    const char* m_usage;
    std::string m_option;
    bool m_passwordGiven = false;
};

}  // namespace bench
