/*
 * Turns a look at a path that does not follow links into a refusal when a link stands there.
 */
#include "projects/project/ProjectFileLinks.h"

#include "platform/core/FileSystem.h"

namespace projects {

platform::Error LinkRefusedAt(const std::string& path) {
    return LinkRefusedBy(platform::QueryPath(path, platform::Links::NoFollow), path);
}

platform::Error LinkRefusedBy(const platform::Result<platform::PathInfo>& there, const std::string& path) {
    // A failed look counts as no link, and its own error is dropped here.
    if (!there || there->kind != platform::PathInfo::Kind::Link)
        return platform::Error();
    return platform::Error("", path,
                           "es un enlace, y QuentoBackup no lee ni escribe sus propios archivos a través de un enlace");
}

}  // namespace projects
