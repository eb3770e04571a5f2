#include "editor/wizard/CBkWizFolderTypePage.h"

#include <memory>

#include "editor/wizard/CBkProjectWizard.h"
#include "gui/filetypes/CFileTypeSelectDialog.h"
#include "projects/project/CBkProject.h"
#include "projects/project/CBkRootItem.h"

namespace {

// A listed type of a handler's root: described as the desktop registers the mask.
CBkFileType ListedType(const std::string& mask) {
    constexpr int32_t kFlags = CBkFileType::kByDate | CBkFileType::kOpenFilesAllowed;
    CBkFileType type = CFileTypeSelectDialog::RegisteredTypeFor(mask, kFlags);
    type.extraText.clear();
    type.flags = kFlags;
    return type;
}

}  // namespace

CBkWizFolderTypePage::CBkWizFolderTypePage(int dialogId, const QString& caption, QWidget* parent)
    : CBkWizPage(dialogId, caption, parent) {}

void CBkWizFolderTypePage::AddToSheet(CBkProjectWizard* sheet) {
    m_pageIndex = sheet->GetPageCount();
    sheet->AddPage(this);
}

CBkWizFolderTypePage::HandlerRoot CBkWizFolderTypePage::AllFiles(std::string folder) {
    return {std::move(folder), projects::IncludeMethod::All, true, {}, true};
}

CBkWizFolderTypePage::HandlerRoot CBkWizFolderTypePage::Listed(std::string folder, bool subFolders,
                                                               std::vector<std::string> masks) {
    return {std::move(folder), projects::IncludeMethod::Matching, subFolders, std::move(masks), false};
}

bool CBkWizFolderTypePage::AddFolders(CBkProject& project) {
    // All roots are made before any is added, so a refused one leaves the project as it was. A
    // folder that is a root already (the handler chosen in an earlier pass) would be backed up twice.
    std::vector<std::unique_ptr<CBkRootItem>> made;
    for (const HandlerRoot& row : Roots()) {
        auto root = std::make_unique<CBkRootItem>(&project);
        if (!root->SetRootPath(row.folder))
            return false;
        for (int i = 0; i < project.GetRootCount(); ++i) {
            if (project.GetRoot(i)->GetRootPath() == root->GetRootPath())
                return false;
        }
        CBkFolderItem& settings = root->GetDefaultFolder();
        settings.iIncludeMethod = row.method;
        settings.bRecursive = row.subFolders;
        if (row.ownOptions)
            settings.uDetectChanges = DetectChanges::kByDate | DetectChanges::kOpenFiles;
        for (const std::string& mask : row.masks) {
            if (!settings.AddFileType(false, ListedType(mask)))
                return false;
        }
        made.push_back(std::move(root));
    }
    for (std::unique_ptr<CBkRootItem>& root : made)
        project.AddRoot(std::move(root));
    return true;
}

std::string CBkWizFolderTypePage::GetSummary() const {
    std::string text = "Folder type:         " + GetName() + "\r\n\r\n";
    text += SummaryDetail();
    text += "Including files: \r\n";
    for (const HandlerRoot& row : Roots()) {
        if (row.masks.empty())
            text += row.folder + "*.*\r\n";
        for (const std::string& mask : row.masks)
            text += row.folder + mask + "\r\n";
    }
    return text;
}

void CBkWizFolderTypePage::OnSetActive() {
    Sheet()->SetWizardButtons(CBkProjectWizard::PSWIZB_BACK | CBkProjectWizard::PSWIZB_NEXT);
}

int CBkWizFolderTypePage::OnWizardNext() { return CBkProjectWizard::kPageFldSum; }

int CBkWizFolderTypePage::OnWizardBack() { return CBkProjectWizard::kPageFldType; }
