// The installer's questions: the common shell folders, whether the program runs, and the system
// check. Each export pushes exactly one result.
#include "common/SystemFolders.h"
#include "installer/InstanceProbe.h"
#include "installer/PluginCall.h"
#include "installer/VersionRule.h"

namespace {

// A folder that cannot be told whole is told as the empty text, never cut.
void PushFolder(const std::string& folder) {
    if (installer::PushString(folder.c_str()) != 0)
        installer::PushString("");
}

}  // namespace

QB_PLUGIN_EXPORT void GetCommonSMPrograms(void* parentWindow, int stringSize, char* variables, StackItem** stackTop) {
    installer::StoreCall(parentWindow, stringSize, variables, stackTop);
    PushFolder(common::GetSpecialFolder(common::kCsidlCommonPrograms));
}

// Desktops here show no desktop folder shared by all users.
QB_PLUGIN_EXPORT void GetCommonDesktop(void* parentWindow, int stringSize, char* variables, StackItem** stackTop) {
    installer::StoreCall(parentWindow, stringSize, variables, stackTop);
    PushFolder("");
}

QB_PLUGIN_EXPORT void GetCommonStartup(void* parentWindow, int stringSize, char* variables, StackItem** stackTop) {
    installer::StoreCall(parentWindow, stringSize, variables, stackTop);
    PushFolder(common::GetSpecialFolder(common::kCsidlCommonStartup));
}

// Pops the mode, then the program's path.
QB_PLUGIN_EXPORT void ZkCheckInstance(void* parentWindow, int stringSize, char* variables, StackItem** stackTop) {
    installer::StoreCall(parentWindow, stringSize, variables, stackTop);
    std::string mode, path;
    installer::PopText(mode);
    installer::PopText(path);
    installer::PushString(installer::IsInstanceRunning(path, mode) ? "1" : "0");
}

QB_PLUGIN_EXPORT void ZkIsWinXP(void* parentWindow, int stringSize, char* variables, StackItem** stackTop) {
    installer::StoreCall(parentWindow, stringSize, variables, stackTop);
    common::OsVersionInfo version;
    const bool known = common::GetOSVersionInfo(&version);
    installer::PushString(known && installer::IsXpOrLater(version) ? "1" : "0");
}
