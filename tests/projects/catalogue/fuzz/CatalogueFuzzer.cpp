// libFuzzer target for a project's catalogue (LastFilesList.lst): any bytes must load or be
// reported as damaged, never crash; a catalogue that loaded must save, and what it saved must load
// again and save to the same bytes.

#include <cstdint>
#include <string>

#include "projects/catalogue/CBkProjectFileList.h"
#include "tests/support/FuzzFiles.h"

namespace {

// The archive every save is made for: the first save registers it, the second finds it named last.
constexpr const char* kArchive = "/backup/Docs/Backup_009.zip";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace fuzzsupport;
    const std::string input = WorkFolder::Path() + "/LastFilesList.lst";
    const std::string saved = WorkFolder::Path() + "/Saved.lst";
    WriteBytes(input, std::string(reinterpret_cast<const char*>(data), size));

    CBkProjectFileList loaded;
    if (!loaded.Load(input))
        return 0;  // reported as damaged: the program never saves over it
    loaded.IsArchiveUsed(1);
    loaded.PurgeDeleted();
    if (!loaded.Save(saved, kArchive))
        Fail("saving what loaded: " + loaded.GetError().Text());
    const std::string first = ReadBytes(saved);

    CBkProjectFileList again;
    if (!again.Load(saved))
        Fail("loading what was saved: " + again.GetError().Text());
    if (!again.Save(saved, kArchive))
        Fail("saving again: " + again.GetError().Text());
    ExpectSameSave(first, ReadBytes(saved), "LastFilesList.lst");
    return 0;
}
