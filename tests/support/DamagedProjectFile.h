#pragma once
// The golden project.cfg (tests/fixtures/projects/project/project.cfg) with the line of one key of
// one section taken out, as a one-byte damage of the key's name or its "=" leaves the file: for
// the tests of what the run and the windows do with a damaged project. Header-only.

#include <string>
#include <utility>

#include "tests/support/TempDir.h"

namespace testsupport {

// `text` (a project.cfg) with the line of `key` of [`section`] left out; a text saying what is
// not there when the section or its key is not.
inline std::string WithoutKey(std::string text, const std::string& section, const std::string& key) {
    const size_t start = text.find("[" + section + "]\r\n");
    if (start == std::string::npos)
        return "(no section [" + section + "])";
    const size_t line = text.find("\r\n" + key + "=", start);
    const size_t next = text.find("\r\n[", start + 1);
    if (line == std::string::npos || (next != std::string::npos && line > next))
        return "(no key " + key + " in [" + section + "])";
    text.erase(line, text.find("\r\n", line + 2) - line);
    return text;
}

// The golden file's text; `key` of [`section`] left out when both are given (empty: whole).
inline std::string GoldenProjectFile(const std::string& section = {}, const std::string& key = {}) {
    std::string text = ReadWholeFile(FixturesDir() + "/projects/project/project.cfg");
    return section.empty() ? text : WithoutKey(std::move(text), section, key);
}

}  // namespace testsupport
