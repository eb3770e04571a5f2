/*
 * Turns a handler's table of roots, supplied by the derived page through Roots(), into project
 * roots and into the text of the summary. AddFolders builds one root item per row, tests it
 * against the roots known so far, and hands over only complete ones. GetSummary walks the same
 * table without touching the project, so both follow the page's choices at the moment of the call.
 * The routing at the end leads from the template page to the summary page, past the pages for
 * picking folders and types.
 */
#include "editor/wizard/CBkWizFolderTypePage.h"

#include <memory>

#include "editor/wizard/CBkProjectWizard.h"
#include "gui/filetypes/CFileTypeSelectDialog.h"
#include "projects/project/CBkProject.h"
#include "projects/project/CBkRootItem.h"
#include "projects/project/RootNesting.h"

namespace {

// A listed type of a handler's root: described as the desktop registers the mask.
CBkFileType ListedType(const std::string& mask) {
    constexpr int32_t kFlags = CBkFileType::kByDate | CBkFileType::kOpenFilesAllowed;
    CBkFileType type = CFileTypeSelectDialog::RegisteredTypeFor(mask, kFlags);
    // The lookup's extra text and flags are both replaced, so whatever it returns, a listed type
    // ends with exactly kFlags.
    type.extraText.clear();
    type.flags = kFlags;
    return type;
}

}  // namespace

CBkWizFolderTypePage::CBkWizFolderTypePage(int dialogId, const QString& caption, QWidget* parent)
    : CBkWizPage(dialogId, caption, parent) {}

void CBkWizFolderTypePage::AddToSheet(CBkProjectWizard* sheet) {
    // Taken before AddPage, while the count still equals the index this page is about to get: with
    // 7 pages present it is 7.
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

std::vector<platform::Error> CBkWizFolderTypePage::AddFolders(CBkProject& project) {
    // Each root is checked against the project's roots and the ones made before it; one that cannot
    // be added (a root already, from an earlier pass, or inside or around one: its files would be
    // stored twice) is left out with its reason, and the others are added.
    std::vector<platform::Error> leftOut;
    // A working copy that grows with each root added below, so rows of the same table are checked
    // against each other too.
    std::vector<projects::ProjectRoot> roots = project.GetRootFolders();
    for (const HandlerRoot& row : Roots()) {
        auto root = std::make_unique<CBkRootItem>(&project);
        // A failure here skips SetRootPath and the masks, so the first error is the one reported.
        platform::Status usable = projects::CheckRootFolder({row.folder, row.subFolders}, roots);
        if (usable)
            usable = root->SetRootPath(row.folder);
        CBkFolderItem& settings = root->GetDefaultFolder();
        settings.iIncludeMethod = row.method;
        settings.bRecursive = row.subFolders;
        // Otherwise the word stays as the new root item was constructed with it.
        if (row.ownOptions)
            settings.uDetectChanges = projects::DetectChanges::kByDate | projects::DetectChanges::kOpenFiles;
        for (const std::string& mask : row.masks) {
            if (!usable)
                break;
            // One refused mask drops the whole root, not just that mask; the unique_ptr frees the
            // half-built item at the continue.
            if (platform::Result<int> added = settings.AddFileType(false, ListedType(mask)); !added)
                usable = added.GetError();
        }
        if (!usable) {
            leftOut.push_back(usable.GetError());
            continue;
        }
        // The path is read back from the root, and before the move below, which leaves the pointer
        // null.
        roots.push_back({root->GetRootPath(), row.subFolders});
        project.AddRoot(std::move(root));
    }
    return leftOut;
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
    SetWizardButtons(CBkProjectWizard::PSWIZB_BACK | CBkProjectWizard::PSWIZB_NEXT);
}

int CBkWizFolderTypePage::OnWizardNext() { return CBkProjectWizard::kPageFldSum; }

int CBkWizFolderTypePage::OnWizardBack() { return CBkProjectWizard::kPageFldType; }
