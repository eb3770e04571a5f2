#pragma once
// A folder-type handler: a ready-made set of root folders that the template page offers beside the
// templates (mail stores, the user's desktop folders). Each handler is also a wizard page of its
// own, shown between the template page and the summary page; the summary page asks it for its text
// and, on Next, to add its roots to the project.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Error.h"

class CBkProject;
class CBkProjectWizard;

class IBkFolderType {
public:
    virtual ~IBkFolderType() = default;

    // The row text on the template page.
    virtual std::string GetName() const = 0;
    // The id the template page gave (its row index).
    virtual int GetId() const = 0;
    virtual void SetId(int id) = 0;
    // Takes the sheet's page count as the handler's page index and adds the handler's page.
    virtual void AddToSheet(CBkProjectWizard* sheet) = 0;
    // Appends the handler's roots to the project, and gives back why each one left out could not be
    // added (a folder that is a root already, or inside or around one); empty when all were.
    virtual std::vector<platform::Error> AddFolders(CBkProject& project) = 0;
    // The page Back from the summary page shows, and the page the template page's Next shows.
    virtual int GetLastPageIndex() const { return -1; }
    virtual int GetFirstPageIndex() const { return -1; }
    // The summary page's text, every line ending with "\r\n".
    virtual std::string GetSummary() const = 0;
    // The name in the summary page's report.
    virtual std::string GetShortName() const = 0;
    // The row icon's number (the wizard's icon table, CBkWizIcons.h).
    virtual uint16_t GetIconId() const = 0;
};
