#pragma once
// A project template: a small settings file "*.fsh" in the program's Plugin folder that suggests
// a starting folder and the file types to include and exclude for one kind of data.

#include <cstdint>
#include <string>

#include "platform/core/Error.h"
#include "platform/core/HeldFolder.h"
#include "projects/filetypes/CBkFileTypeList.h"

class CBkProjectTemplate {
public:
    // The header flag bits (ReadTemplateHeader).
    static constexpr uint16_t kHasIncludeTypes = 0x1;
    static constexpr uint16_t kHasExcludeTypes = 0x2;

    CBkProjectTemplate() = default;
    CBkProjectTemplate(const CBkProjectTemplate&) = default;
    CBkProjectTemplate& operator=(const CBkProjectTemplate&) = default;
    virtual ~CBkProjectTemplate() = default;

    // Empties both type lists.
    void Clear();

    // Reads the file; a non-empty path first becomes the template's path. A file that cannot be
    // read loads as an empty template and gives false; so does a file with a bad format, read up to
    // the damage, which Save then refuses to replace. GetError says why.
    bool Load(const std::string& path = std::string());
    // Replaces the file at the template's path; false when it cannot be written, when the file last
    // loaded had a bad format, or when a text holds a line break that its line of the file cannot
    // carry (the old file then stays as it was).
    bool Save();
    // Later saves make and name the file in `folder` (the Plugin folder held: CZkBkConfig::
    // PluginFolderHeld) through its descriptor, the path's last part its name there; a folder that
    // could not be opened fails them with its failure. None held: by the path.
    void SaveIn(platform::Result<platform::HeldFolder> folder) { m_folder = std::move(folder); }
    const platform::Error& GetError() const { return m_error; }

    std::string path;
    std::string Description;
    std::string BkPath;  // may hold path placeholders such as <MYDOCS>; the user of the template expands them
    uint8_t bRecursive = 0;
    projects::IncludeMethod iIncludeMethod = projects::IncludeMethod::Matching;
    CBkFileTypeList IncludeTypes;
    CBkFileTypeList ExcludeTypes;

private:
    platform::Error m_error;
    bool m_badFormat = false;
    platform::Result<platform::HeldFolder> m_folder = platform::HeldFolder();
};

namespace projects {

// Reads only a template's description and, when `flags` is given, which of its lists hold types
// (kHasIncludeTypes, kHasExcludeTypes). False when the file cannot be read.
bool ReadTemplateHeader(const std::string& path, std::string& description, uint16_t* flags = nullptr);
// Removes the template file at `path`: through `folder` as SaveIn says, else by the path.
platform::Status RemoveTemplate(const std::string& path, const platform::Result<platform::HeldFolder>& folder);

}  // namespace projects
