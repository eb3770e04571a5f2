/*
 * Moves a project template between its settings file and the fields of the object, and reads or
 * removes such files without a full object. Load fills the fields even when it reports failure,
 * and remembers a bad format so that a later Save refuses to overwrite the file. Save makes its
 * checks first and builds the new content only once they all pass. Failures are left in m_error
 * for GetError.
 */
#include "projects/filetypes/CBkProjectTemplate.h"

#include "common/CIniFile.h"
#include "platform/core/FileSystem.h"
#include "platform/core/TextParts.h"
#include "projects/stored/StoredFields.h"

namespace {

constexpr const char* kMain = "Main";
constexpr const char* kIncludeSection = "IncFileTypesList";
constexpr const char* kExcludeSection = "ExcFileTypesList";
constexpr const char* kSizeKey = "Size";
constexpr const char* kItemPrefix = "Item_";

}  // namespace

// Only the two lists are emptied; path, the other settings and the remembered bad-format state
// stay as they are.
void CBkProjectTemplate::Clear() {
    IncludeTypes.RemoveAll();
    ExcludeTypes.RemoveAll();
}

bool CBkProjectTemplate::Load(const std::string& newPath) {
    if (!newPath.empty())
        path = newPath;
    CIniFile ini(path);
    m_error = {};
    m_badFormat = false;
    bool loaded = ini.Load();
    if (!loaded) {
        m_error = ini.GetError();
    } else if (ini.GetLoadStatus() == CIniFile::LoadStatus::BadFormat) {
        // What follows the damage is unknown: a save would drop it, so the file is kept as it is.
        m_badFormat = true;
        // The ini load itself succeeded, but the caller must still see a failure. The fields below
        // are filled all the same, with what was read before the damage.
        loaded = false;
        m_error = platform::Error("reading", path,
                                  std::string(CIniFile::kBadFormatMessage) + " (line " +
                                      std::to_string(ini.GetBadFormatLine()) + ")");
    }
    Description = ini.GetString(kMain, "Description", "");
    BkPath = ini.GetString(kMain, "BkPath", "");
    bRecursive = ini.GetBool(kMain, "bRecursive", false) ? 1 : 0;
    iIncludeMethod = static_cast<projects::IncludeMethod>(ini.GetInt(kMain, "iIncludeMethod", 0));
    IncludeTypes.Read(ini, kIncludeSection, kSizeKey, kItemPrefix);
    ExcludeTypes.Read(ini, kExcludeSection, kSizeKey, kItemPrefix);
    return loaded;
}

bool CBkProjectTemplate::Save() {
    // Only another Load resets this state, so giving the object a different path does not lift the
    // refusal.
    if (m_badFormat) {
        m_error = platform::Error("writing", path, "no se leyó entero (su formato no es válido), así que no se sustituye");
        return false;
    }
    // A line break would let the rest of a text read back as keys and sections of their own.
    for (const platform::Status& checked : {projects::CheckLineText(Description, "La descripción"),
                                            projects::CheckLineText(BkPath, "La ruta de copia"),
                                            IncludeTypes.CheckStoredTexts(), ExcludeTypes.CheckStoredTexts()})
        if (!checked) {
            m_error = checked.GetError().Retold("writing", path, 0);
            return false;
        }
    // The default m_folder is a successful result, so a template that never called SaveIn passes
    // this test.
    if (!m_folder) {
        m_error = m_folder.GetError();
        return false;
    }
    // This object is not loaded first: the content comes from the fields below, not from the old
    // file.
    CIniFile ini(path);
    ini.SaveIn(*m_folder);
    ini.SetString(kMain, "Description", Description);
    ini.SetString(kMain, "BkPath", BkPath);
    ini.SetBool(kMain, "bRecursive", bRecursive != 0);
    ini.SetInt(kMain, "iIncludeMethod", static_cast<int>(iIncludeMethod));
    IncludeTypes.Write(ini, kIncludeSection, kSizeKey, kItemPrefix);
    ExcludeTypes.Write(ini, kExcludeSection, kSizeKey, kItemPrefix);
    if (!ini.Save()) {
        m_error = ini.GetError();
        return false;
    }
    m_error = {};
    return true;
}

namespace projects {

platform::Status RemoveTemplate(const std::string& path, const platform::Result<platform::HeldFolder>& folder) {
    // A folder that failed to open ends the removal here; falling back to the path would act
    // outside the folder the caller asked for.
    if (!folder)
        return folder.GetError();
    if (folder->IsOpen())
        return folder->Remove(platform::LastPart(path));
    return platform::RemoveFile(path);
}

bool ReadTemplateHeader(const std::string& path, std::string& description, uint16_t* flags) {
    CIniFile ini(path);
    const bool loaded = ini.Load();
    description = ini.GetString(kMain, "Description", "");
    if (flags) {
        *flags = 0;
        // The stored count alone decides the flag, so no list items have to be read.
        if (ini.GetInt(kIncludeSection, kSizeKey, 0) > 0)
            *flags |= CBkProjectTemplate::kHasIncludeTypes;
        if (ini.GetInt(kExcludeSection, kSizeKey, 0) > 0)
            *flags |= CBkProjectTemplate::kHasExcludeTypes;
    }
    return loaded;
}

}  // namespace projects
