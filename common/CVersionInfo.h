#pragma once
// The product and file version of a program file. Only the program's own file carries one: its
// numbers come from the build (the project's version). Any other file has none, and every text
// is then empty.

#include <map>
#include <string>

class CVersionInfo {
public:
    // No file name (or the program's own file): the program's version.
    explicit CVersionInfo(const std::string& fileName = std::string());
    virtual ~CVersionInfo() = default;

    // A value of the version record by its name ("\ProductVersion", "\FileVersion"; the leading
    // backslash may be left out); empty when the file has no version or no such value.
    std::string GetValue(const std::string& name) const;
    // The product version shortened to two numbers: "1, 2, 3, 4" gives 1.2, or with `join` the
    // second and third run together: 1.23.
    std::string GetProductVersion(bool join) const;
    // The file version with commas as points and no blanks: "1, 2, 3, 4" gives 1.2.3.4.
    std::string GetFileVersion() const;

protected:
    // A version record with the given values (name without backslash -> text).
    explicit CVersionInfo(std::map<std::string, std::string> values);

private:
    std::map<std::string, std::string> m_values;  // empty: the file has no version record
};

namespace common {

// The program's version as it is shown (the about box, the backup log, the notices) and as its
// package is numbered by default: the project's version, "0.1.0". The build line beside it is the
// program's file version, the same numbers and a fourth: "0.1.0.0".
std::string ProgramVersionText();

}  // namespace common
