// The name under which a catalogue root folder is stored inside the archives, kept unique among the
// root folders of one catalogue. A stored name "Docs/2" (the base name and the number that sets it
// apart) is shown and used in the archives as "Docs (2)"; a "/" can never be part of a folder name.

#include "common/PathText.h"
#include "projects/catalogue/CBkFileListFolder.h"
#include "projects/catalogue/CBkProjectFileList.h"

namespace {

std::string DisplayForm(const std::string& stored) {
    const size_t slash = stored.find('/');
    if (slash == std::string::npos)
        return stored;
    return stored.substr(0, slash) + " (" + stored.substr(slash + 1) + ")";
}

}  // namespace

std::string CBkFileListFolder::GetBaseName() const {
    if (Path.empty())
        return std::to_string(Id);
    std::string dir = common::GetFileDir(Path);
    while (!dir.empty() && dir.back() == '/')
        dir.pop_back();
    if (dir.empty())
        return "Root_" + common::GetFileDrive(Path);
    return dir.substr(dir.find_last_of('/') + 1);
}

std::string CBkFileListFolder::GetArchiveFolderName(int archiveNumber) const {
    if (Names.empty())
        return std::to_string(Id);
    if (archiveNumber < 1)
        return DisplayForm(Names.back().Name);
    for (size_t i = 0; i < Names.size(); ++i) {
        if (Names[i].ArchiveNumber > archiveNumber)
            return i == 0 ? std::to_string(Id) : DisplayForm(Names[i - 1].Name);
    }
    return DisplayForm(Names.back().Name);
}

std::string CBkFileListFolder::CurrentName() const { return GetArchiveFolderName(-1); }

bool CBkFileListFolder::AssignUniqueName(int archiveNumber) {
    const std::string current = CurrentName();
    const std::string base = GetBaseName();
    if (base == current.substr(0, current.find('/')))
        return false;
    if (archiveNumber == -1) {
        if (!m_owner)
            return false;
        archiveNumber = static_cast<int>(m_owner->Archives.size()) + 1;
    }
    std::string candidate = base;
    if (m_owner) {
        const auto taken = [this](const std::string& name) {
            for (const auto& other : m_owner->Folders) {
                if (other.get() != this && other->CurrentName() == name)
                    return true;
            }
            return false;
        };
        for (int counter = 2; taken(DisplayForm(candidate)); ++counter)
            candidate = base + "/" + std::to_string(counter);
    }
    Names.push_back(CBkFolderName{candidate, archiveNumber});
    return true;
}
