// The installer's access change: common access (read and traverse, no write) to a folder of the
// installation.
#include "installer/CommonAccess.h"
#include "installer/PluginCall.h"
#include "platform/core/SharedLibrary.h"

// Pops the path; pushes "1" when its access was opened, "0" otherwise (also for a path outside
// the shared folder of the installation this library belongs to).
QB_PLUGIN_EXPORT void ZkSetCommonAccess(void* parentWindow, int stringSize, char* variables, StackItem** stackTop) {
    installer::StoreCall(parentWindow, stringSize, variables, stackTop);
    std::string path;
    installer::PopText(path);
    const std::string prefix = installer::InstallPrefixOf(
        platform::LibraryPathOf(reinterpret_cast<const void*>(&ZkSetCommonAccess)), QB_PLUGIN_DIR_FROM_PREFIX);
    const std::string shared = installer::SharedFolderOf(prefix, QB_SHARED_DIR_FROM_PREFIX);
    const bool granted = !shared.empty() && !path.empty() && installer::GrantEveryoneAccess(path, shared).Ok();
    installer::PushString(granted ? "1" : "0");
}
