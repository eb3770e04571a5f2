#pragma once
// What the folder-page tests share: a widget application on the offscreen platform, a stand-in for
// the project editor that hosts the pages, answering modal dialogs as they open, and showing one
// folder of a project on the folder page the way the editor does.

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QTimer>

#include "editor/folders/CBkFolderEditorHost.h"
#include "editor/folders/CPropBkFolder.h"
#include "editor/folders/FolderFileModel.h"
#include "projects/project/CBkProject.h"
#include "projects/project/CBkRootItem.h"
#include "tests/support/WaitFor.h"

namespace foldertest {

inline void EnsureApplication() {
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "tests_editor_folders";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);  // lives as long as the test program
}

// A base of test fixtures whose members are widgets: the application comes first.
struct WithApplication {
    WithApplication() { EnsureApplication(); }
};

// The project editor as the pages see it: the selected node is set by the test.
class TestEditor : public CBkFolderEditorHost {
public:
    explicit TestEditor(CBkProject& project) : project(project) {}

    CBkProject& Project() override { return project; }
    CBkRootItem* SelectedRoot() override { return root; }
    std::string SelectedPath() override { return path; }
    void SetSelectedOverlay(int method) override { overlay = method; }
    void SetSelectedEntry(CBkFolderItem* item) override { entry = item; }
    void SelectNode(int kind, void* object) override { selected.emplace_back(kind, object); }
    bool RemoveRootNode(int kind, void* object) override {
        removed.emplace_back(kind, object);
        return true;
    }
    CFileTypeSelectDialog* Chooser(bool include) override { return include ? includeChooser : excludeChooser; }

    CBkProject& project;
    CBkRootItem* root = nullptr;
    std::string path;
    int overlay = -9;
    CBkFolderItem* entry = nullptr;
    std::vector<std::pair<int, void*>> selected;
    std::vector<std::pair<int, void*>> removed;
    CFileTypeSelectDialog* includeChooser = nullptr;
    CFileTypeSelectDialog* excludeChooser = nullptr;
};

// Lets the event loop run until the page has listed its folder.
inline bool WaitForList(const CPropBkFolder& page) {
    return testsupport::WaitFor([&page] {
        QCoreApplication::processEvents();
        return !page.Scanning();
    });
}

// Shows the folder `relative` ("" for the root) of `root` as the editor does when its node is selected.
inline void ShowFolder(CPropBkFolder& page, TestEditor& editor, CBkRootItem& root, const std::string& relative) {
    editor.root = &root;
    editor.path = relative;
    page.SetRootMode(relative.empty());
    if (relative.empty())
        page.Bind(true, &root, &root.GetDefaultFolder());
    else
        page.Bind(true, nullptr, root.FindFolder(relative));
    page.SaveData(false);
    WaitForList(page);
}

// The files the page marks as taken: folder path + name.
inline std::set<std::string> Marked(const CPropBkFolder& page) {
    std::set<std::string> taken;
    const FolderFileModel& files = *page.Files();
    for (int row = 0; row < files.rowCount(); ++row)
        if (files.IsTaken(row))
            taken.insert(files.FolderPath() + files.Entry(row).FileName);
    return taken;
}

// Runs `act` on the modal dialog of type W as soon as it shows (the caller then opens it). The wait
// ends with `scope` (the test's), so that a dialog that never showed cannot be answered in another test.
template <class W>
void WhenModal(QObject* scope, std::function<void(W*)> act, int triesLeft = 500) {
    QTimer::singleShot(10, scope, [scope, act, triesLeft] {
        if (auto* modal = qobject_cast<W*>(QApplication::activeModalWidget())) {
            act(modal);
            return;
        }
        if (triesLeft > 0)
            WhenModal<W>(scope, act, triesLeft - 1);
    });
}

}  // namespace foldertest
