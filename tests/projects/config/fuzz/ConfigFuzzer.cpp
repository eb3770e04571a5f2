// libFuzzer target for the configuration (QuentoBackup.ini): any bytes must load or be reported as
// damaged, never crash; a configuration that loaded must save, and what it saved must load again
// and save to the same bytes.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "projects/config/CZkBkConfig.h"
#include "tests/support/FuzzFiles.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The configuration reads and fills the program's home (templates, scramble key): a folder of
    // this process.
    setenv("QUENTOBACKUP_HOME", (fuzzsupport::WorkFolder::Path() + "/home").c_str(), 1);
    setenv("TMPDIR", fuzzsupport::WorkFolder::Path().c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace fuzzsupport;
    const std::string path = WorkFolder::Path() + "/QuentoBackup.ini";
    WriteBytes(path, std::string(reinterpret_cast<const char*>(data), size));

    CZkBkConfig loaded(path);
    if (!loaded.Load() || loaded.GetLoadState() != CZkBkConfig::LoadState::Loaded)
        return 0;  // reported as damaged: the program never saves over it
    if (!loaded.Save())
        Fail("saving what loaded: " + loaded.GetError().Text());
    const std::string first = ReadBytes(path);

    CZkBkConfig again(path);
    if (!again.Load())
        Fail("loading what was saved: " + again.GetError().Text());
    if (!again.Save())
        Fail("saving again: " + again.GetError().Text());
    ExpectSameSave(first, ReadBytes(path), "QuentoBackup.ini");
    return 0;
}
