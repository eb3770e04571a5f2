// libFuzzer target for a project's files: any bytes as project.cfg (and, after a line
// "--- Pwd.dat ---", as Pwd.dat) must load or be reported as damaged, never crash; a project that
// loaded must save, and what it saved must load again and save to the same bytes.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "projects/project/CBkProject.h"
#include "tests/support/FuzzFiles.h"

namespace {

constexpr std::string_view kPasswordMark = "\n--- Pwd.dat ---\n";

// project.cfg and Pwd.dat as the project saved them.
std::string SavedPair(const std::string& folder) {
    using fuzzsupport::ReadBytes;
    return ReadBytes(folder + "/project.cfg") + std::string(kPasswordMark) + ReadBytes(folder + "/Pwd.dat");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The project's private configuration reads the program's home: a folder of this process.
    setenv("QUENTOBACKUP_HOME", (fuzzsupport::WorkFolder::Path() + "/home").c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace fuzzsupport;
    const std::string folder = WorkFolder::Path() + "/Proj";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t mark = input.find(kPasswordMark);
    WriteBytes(folder + "/project.cfg", std::string(input.substr(0, mark)));
    if (mark != std::string_view::npos)
        WriteBytes(folder + "/Pwd.dat", std::string(input.substr(mark + kPasswordMark.size())));

    CBkProject loaded(folder);
    if (!loaded.Load())
        return 0;  // reported as damaged: the program never saves over it
    if (!loaded.Save())
        Fail("saving what loaded: " + loaded.GetError().Text());
    const std::string first = SavedPair(folder);

    CBkProject again(folder);
    if (!again.Load())
        Fail("loading what was saved: " + again.GetError().Text());
    if (!again.Save())
        Fail("saving again: " + again.GetError().Text());
    ExpectSameSave(first, SavedPair(folder), "project.cfg and Pwd.dat");
    return 0;
}
