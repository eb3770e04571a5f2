// libFuzzer target for the INI reader and writer: any bytes, loaded as a settings file, must load
// or be refused, never crash; what loaded must save, and the saved file must load again and save
// to the same bytes.

#include <cstdint>
#include <string>

#include "common/CIniFile.h"
#include "tests/support/FuzzFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace fuzzsupport;
    const std::string path = WorkFolder::Path() + "/Fuzz.ini";
    WriteBytes(path, std::string(reinterpret_cast<const char*>(data), size));

    CIniFile loaded(path);
    if (!loaded.Load() || loaded.GetLoadStatus() != CIniFile::LoadStatus::Loaded)
        return 0;
    if (!loaded.Save())
        Fail("saving what loaded: " + loaded.GetError().Text());
    const std::string first = ReadBytes(path);

    CIniFile again(path);
    if (!again.Load() || again.GetLoadStatus() != CIniFile::LoadStatus::Loaded)
        Fail("loading what was saved");
    if (!again.Save())
        Fail("saving again: " + again.GetError().Text());
    ExpectSameSave(first, ReadBytes(path), "Fuzz.ini");
    return 0;
}
