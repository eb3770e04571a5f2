#pragma once
// The base of every page that edits a piece of a project inside another window: the project
// editor's right pane, the sub-pages of the project page, the folder pages, the wizard's embedded
// pages and the archive property pages. The host never reads a page's controls; it drives the page
// through three calls:
//   SetItemData(record)  binds the page to the editor's tree item (the record stays the editor's);
//   SaveData(true)       controls to data; false means "not acceptable, keep this page";
//   SaveData(false)      data to controls;
//   ZkCloseWindow()      stops the page's background work before the page is deleted.
//
// Showing a page: construct it with the host's pane as parent, set the data members it needs while
// it builds, bind it (SetItemData or its data members), load it (SaveData(false)), show it.
// Leaving it: SaveData(true) (stay when it refuses), ZkCloseWindow() when it runs work, delete it.
// CPropBkShape::Show and CPropBkShape::Leave do these steps.
//
// A page is a plain widget, never a dialog of its own, so Escape and Enter reach the host: Escape
// is the host's Cancel, Enter its default button. Only a multi-line text edit keeps Enter for its new
// line, as Qt's text edits do by themselves. Window thread only.

#include <QWidget>

class CBkProjectDlgItem;

class CPropBkShape : public QWidget {
    Q_OBJECT
public:
    explicit CPropBkShape(QWidget* parent = nullptr);
    ~CPropBkShape() override;

    // Binds the page to the project editor's tree item record. The base does nothing.
    virtual void SetItemData(CBkProjectDlgItem* record);
    // save: controls to data, false when the data is not acceptable (the host keeps the page);
    // !save: data to controls. The base accepts.
    virtual bool SaveData(bool save);
    // Stops what the page runs in the background. The base has nothing to stop.
    virtual void ZkCloseWindow();

    // Loads a bound page and shows it in the host's area (`area` in the parent's coordinates; an
    // empty rectangle leaves the geometry to the parent's layout).
    static void Show(CPropBkShape* page, const QRect& area = {});
    // Saves the page and, when it accepts, stops its work; false when the host must stay.
    static bool Leave(CPropBkShape* page);
};
