#pragma once
// The file-type chooser: the user picks the types to add to an include or exclude list, either one
// custom type typed in ("Personalizado", with the type's options for an include list) or any
// number of types ticked in one group: the project templates that have a list of that kind
// (General.fsh first) and the types the desktop registers. The chooser lives as long as its owner
// (the task monitor keeps one per kind); its groups, and the ticks last confirmed, stay between
// runs. Each run is one call of Choose. Window thread only.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QDialog>

#include "gui/icons/CBkFileIcons.h"
#include "gui/icons/CBkImageList.h"
#include "projects/filetypes/CBkFileTypeList.h"
#include "projects/filetypes/CBkProjectTemplate.h"

class CPropBkFileOptions;
class CTitleStatic;
class CZkBkConfig;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTreeWidget;

// One group of the chooser: a template (its types are read from Source when shown) or the
// registered types (Source empty, Types given).
struct CFileTypeGroup {
    std::string Name;
    std::string Source;
    std::vector<std::pair<std::string, std::string>> Types;  // {description, mask}
};

class CFileTypeSelectDialog : public QDialog {
    Q_OBJECT
public:
    enum Control {
        kTitle = 1154,
        kHeading = 1153,
        kGroupList = 1288,
        kTypeList = 1148,
        kSelectAll = 1155,
        kClear = 1156,
        kDescription = 1076,
        kExtension = 1075,
    };
    // The name of the registered types' group.
    static const char* const kRegisteredGroupName;

    // What one run asks: the list the types will join (checked for duplicates; not owned, may be
    // null), the index of the type being edited there (-1 to add) and the custom type shown.
    struct Request {
        const CBkFileTypeList* targetList = nullptr;
        int editIndex = -1;
        CBkFileType customType;
    };

    // `config` (not owned) gives the template folder and the project types.
    explicit CFileTypeSelectDialog(const CZkBkConfig* config, bool includeMode, QWidget* parent = nullptr);

    bool IncludeMode() const { return m_includeMode; }
    // Switches to exclude lists (or back) and rebuilds the groups.
    void Reload(bool exclude);
    // Rebuilds the groups from the configuration's project types and the registered types, as they
    // are when the groups are next shown or asked for: the registered types are read from the
    // desktop's whole type database, which a window that never opens the chooser need not wait for.
    void BuildTypeGroups();
    // The groups of the configuration's templates ("General.fsh" first) whose header flags hold
    // `listFlags` (CBkProjectTemplate::kHasIncludeTypes, kHasExcludeTypes; 0: every template),
    // then the registered types' group. `config` may be null: the registered types' group alone.
    static std::vector<CFileTypeGroup> TypeGroups(const CZkBkConfig* config, uint16_t listFlags);
    const std::vector<CFileTypeGroup>& Groups() const;

    // Shows the chooser modally over `owner` (the group and ticks last confirmed selected), then
    // gives it back to its own parent; QDialog::Accepted or Rejected.
    int Choose(const Request& request, QWidget* owner);

    // After Accepted: 0 the custom type (CustomType), n >= 1 group n - 1 (Result), -1 none.
    int SelectedGroup() const { return m_selectedGroup; }
    const CBkFileType& CustomType() const { return m_customType; }
    const std::vector<CBkFileType>& Result() const { return m_result; }

    // The controls, for the tests.
    QTreeWidget* GroupList() const { return m_groupList; }
    QTreeWidget* TypeList() const { return m_typeList; }

    void accept() override;

    // The registered type of one mask (found as it stands, else by the registered masks' match)
    // with the mask put in its place; a mask the desktop does not register becomes
    // {"file 'EXT'", mask, "", unregisteredFlags}.
    static CBkFileType RegisteredTypeFor(const std::string& mask, int32_t unregisteredFlags);

private:
    void ShowEntry(int row);
    void ShowGroup(int group);
    // Loads the template of a group into m_template when it is not loaded already; false when it
    // cannot be read.
    bool LoadGroupTemplate(const CFileTypeGroup& group);
    const CBkFileTypeList& TemplateList() const;
    void SetAllTicks(bool ticked);
    void UpdateHeading();
    void Refuse(const QString& text, QWidget* focus);
    bool AcceptGroup(int group);
    bool AcceptCustom();

    const CZkBkConfig* m_config;
    bool m_includeMode;
    int m_selectedGroup = 0;
    CBkFileType m_customType;
    Request m_request;
    std::vector<CBkFileType> m_result;
    // Built on first use after BuildTypeGroups (Groups).
    mutable std::optional<std::vector<CFileTypeGroup>> m_groups;
    CBkProjectTemplate m_template;
    bool m_templateLoaded = false;
    std::vector<int> m_rememberedTypes;
    int m_rememberedGroup = -1;

    CTitleStatic* m_title;
    QLabel* m_heading;
    QTreeWidget* m_groupList;
    QTreeWidget* m_typeList;
    QStackedWidget* m_entry;
    QLineEdit* m_description;
    QLineEdit* m_extension;
    CPropBkFileOptions* m_options;
    CBkImageList m_images{16};
    CBkFileIcons m_icons;
};
