#pragma once
// What the folder-type handlers' pages share: the handler's id and page index, its place in the
// sheet, the routing of its page (Next to the summary page, Back to the template page), and the
// roots it adds and the summary that lists them, from the handler's own table of roots.
// Window thread only.

#include <string>
#include <vector>

#include "editor/wizard/CBkWizPage.h"
#include "editor/wizard/IBkFolderType.h"
#include "projects/filetypes/CBkFileTypeList.h"

class CBkWizFolderTypePage : public CBkWizPage, public IBkFolderType {
    Q_OBJECT
public:
    CBkWizFolderTypePage(int dialogId, const QString& caption, QWidget* parent = nullptr);

    int GetId() const override { return m_id; }
    void SetId(int id) override { m_id = id; }
    void AddToSheet(CBkProjectWizard* sheet) override;
    int GetLastPageIndex() const override { return m_pageIndex; }
    int GetFirstPageIndex() const override { return m_pageIndex; }
    std::vector<platform::Error> AddFolders(CBkProject& project) override;
    std::string GetSummary() const override;

    void OnSetActive() override;
    int OnWizardNext() override;
    int OnWizardBack() override;

    // One root a handler adds: the folder (ending with "/"), which of its files are taken (the
    // listed masks, or all), and whether it keeps options of its own (by date and open files)
    // instead of the project's.
    struct HandlerRoot {
        std::string folder;
        projects::IncludeMethod method;
        bool subFolders;
        std::vector<std::string> masks;
        bool ownOptions;
    };
    // A folder with its sub-folders, all files, options of its own.
    static HandlerRoot AllFiles(std::string folder);
    // Only the files of the masks, with the project's options.
    static HandlerRoot Listed(std::string folder, bool subFolders, std::vector<std::string> masks);
    // The roots AddFolders adds now, in order, with the page's current choices.
    virtual std::vector<HandlerRoot> Roots() const = 0;

protected:
    // The summary's line after its header (ending with "\r\n"); none by default.
    virtual std::string SummaryDetail() const { return {}; }

private:
    int m_id = -1;
    int m_pageIndex = -1;
};
