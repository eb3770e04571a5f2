#pragma once
// Reading a log file back in the tests: its lines, and the callers' texts behind their time stamps.

#include <cctype>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace testsupport {

// "dd/mm/yyyy hh:mm:ss  " in front of the text.
inline bool IsStamped(const std::string& line) {
    static const std::string shape = "00/00/0000 00:00:00  ";
    if (line.size() < shape.size())
        return false;
    for (size_t i = 0; i < shape.size(); ++i) {
        if (shape[i] == '0' ? !std::isdigit(static_cast<unsigned char>(line[i])) : line[i] != shape[i])
            return false;
    }
    return true;
}

// The file's lines without their CR LF ends; an unterminated last piece is a line as well.
inline std::vector<std::string> Lines(const std::string& content) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = content.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(content.substr(start, end - start));
    if (start < content.size())
        lines.push_back(content.substr(start));
    return lines;
}

// The callers' texts of every time-stamped line; a line without a stamp fails the test.
inline std::vector<std::string> Texts(const std::string& content) {
    std::vector<std::string> texts;
    for (const std::string& line : Lines(content)) {
        EXPECT_TRUE(IsStamped(line)) << "line without a time stamp: " << line;
        texts.push_back(IsStamped(line) ? line.substr(21) : line);
    }
    return texts;
}

}  // namespace testsupport
