/*
 * Draws widgets into PNG files without their window frames, and builds the sample data for the
 * file-type and settings windows. RenderWindow is the basic step: show, handle events, grab, save
 * and, if switched on, look for cut texts. RenderWindowWithTip joins a window with the tool tip
 * open at that moment, which ShowCellTip can bring up beforehand. RenderSettingsWindows prepares a
 * temporary program home with templates, runs the two private groups of windows against it and
 * turns their result into an exit code.
 */
#include "tests/shell/screenshots/OffscreenShots.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QHelpEvent>
#include <QPainter>
#include <QTreeWidget>
#include <QWidget>

#include <cstdio>
#include <filesystem>

#include "gui/filetypes/CFileTypeEditDialog.h"
#include "gui/filetypes/CFileTypeSelectDialog.h"
#include "gui/filetypes/CFileTypesListSub.h"
#include "gui/widgets/CTabPageCtrl.h"
#include "projects/config/CZkBkConfig.h"
#include "shell/settings/CConfigDialog.h"
#include "shell/settings/CDiskDriveEditDialog.h"
#include "shell/settings/CFileTypesListPropPage.h"
#include "projects/filetypes/CBkProjectTemplate.h"
#include "projects/filetypes/RegisteredFileTypes.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/ModalAnswers.h"
#include "tests/support/TempDir.h"
#include "tests/shell/screenshots/ClippedTexts.h"

namespace screenshots {

namespace {

// One switch for the whole process, off until CheckClippedTexts sets it. RenderWindow reads it;
// RenderWindowWithTip does not.
bool g_checkClippedTexts = false;

}  // namespace

void CheckClippedTexts(bool check) { g_checkClippedTexts = check; }

bool RenderWindow(QWidget* window, const QString& folder, const char* name) {
    window->show();
    // Layout work can still be queued after show(); without this pass the grab could catch a
    // window not yet arranged.
    QApplication::processEvents();
    const QString path = folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png");
    // The window is left shown afterwards; hiding or closing it is up to the caller.
    const bool saved = window->grab().save(path);
    std::printf("%s %s\n", saved ? "wrote" : "FAILED", path.toLocal8Bit().constData());
    if (!g_checkClippedTexts)
        return saved;
    // Checked after saving, so a window that cuts a text still has its picture on disk to look at.
    const std::vector<std::string> clipped = ClippedTexts(window);
    for (const std::string& text : clipped)
        std::printf("CLIPPED %s: %s\n", name, text.c_str());
    return saved && clipped.empty();
}

QWidget* ShownTip() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // Qt's tip widget is a private class, so it is recognised by its class name.
        if (widget->isVisible() && widget->inherits("QTipLabel"))
            return widget;
    }
    return nullptr;
}

QWidget* ShowCellTip(QAbstractItemView* view, const QModelIndex& index) {
    // visualRect gives viewport coordinates and an item view handles its tip events on the
    // viewport, so the event is both placed and sent there.
    const QPoint at = view->visualRect(index).center();
    QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &help);
    QApplication::processEvents();
    return ShownTip();
}

bool RenderWindowWithTip(QWidget* window, const QString& folder, const char* name) {
    QWidget* tip = ShownTip();
    if (!tip) {
        std::printf("FAILED %s: no tool tip shown\n", name);
        return false;
    }
    // Both rectangles are in screen coordinates. A 400x300 window at (100,100) with a 120x30 tip
    // at (450,380) gives a picture of 470x310, with the window drawn at (0,0) and the tip at
    // (350,280).
    const QRect windowArea(window->mapToGlobal(QPoint(0, 0)), window->size());
    const QRect tipArea(tip->pos(), tip->size());
    const QRect whole = windowArea.united(tipArea);
    QPixmap picture(whole.size());
    // A new pixmap starts with undefined pixels; the fill covers the corners that lie in neither
    // rectangle.
    picture.fill(window->palette().color(QPalette::Window));
    {
        // The inner block ends the painter before the pixmap is saved. The tip is drawn second so
        // that it lies on top.
        QPainter painter(&picture);
        painter.drawPixmap(windowArea.topLeft() - whole.topLeft(), window->grab());
        painter.drawPixmap(tipArea.topLeft() - whole.topLeft(), tip->grab());
    }
    const QString path = folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png");
    const bool saved = picture.save(path);
    std::printf("%s %s\n", saved ? "wrote" : "FAILED", path.toLocal8Bit().constData());
    return saved;
}

namespace {

CBkFileTypeList SampleTypes() {
    CBkFileTypeList list;
    list.InsertSorted({"Documento de texto", "*.odt", "", 0x22A});
    list.InsertSorted({"Hoja de cálculo", "*.ods", "", 0x26});
    list.InsertSorted({"Documento PDF", "*.pdf", "", 0x462});
    list.InsertSorted({"Texto sencillo", "*.txt", "", 0x102});
    return list;
}

// The plugin folder of the current program home with two templates.
void WriteSampleTemplates() {
    const std::string plugin = CZkBkConfig::GetPluginFolder();
    std::filesystem::create_directories(plugin);
    CBkProjectTemplate general;
    // The file name is appended without a separator, so the plugin folder has to end with one.
    general.path = plugin + "General.fsh";
    general.Description = "Documentos de oficina";
    general.BkPath = "<MYDOCS>";
    general.bRecursive = 1;
    general.IncludeTypes = SampleTypes();
    general.ExcludeTypes.InsertSorted({"Copia de seguridad", "*.bak", "", 0});
    general.ExcludeTypes.InsertSorted({"Temporal", "*.tmp", "", 0});
    general.Save();
    CBkProjectTemplate photos;
    photos.path = plugin + "Fotos.fsh";
    photos.Description = "Fotos";
    photos.IncludeTypes.InsertSorted({"Imagen JPEG", "*.jpg", "", 0x26});
    photos.IncludeTypes.InsertSorted({"Imagen PNG", "*.png", "", 0x26});
    photos.Save();
}

bool RenderFileTypeWindows(const QString& folder, CZkBkConfig& config) {
    bool ok = true;
    const CBkFileTypeList types = SampleTypes();
    // Index 0 is the place of the edited type in the list; the dialog for a new type below gets an
    // empty type and -1 instead.
    CFileTypeEditDialog edit("Edit file type", types.GetAt(0), &types, 0, true, nullptr);
    ok &= RenderWindow(&edit, folder, "filetype-edit");
    CFileTypeEditDialog editExclude("Add new file type", {}, &types, -1, false, nullptr);
    ok &= RenderWindow(&editExclude, folder, "filetype-edit-exclude");

    // A copy, since the list editor gets a writable pointer while the dialogs above were given
    // types itself. It has to outlive the editor, and being declared first it does.
    CBkFileTypeList list = types;
    CFileTypesListSub editor(true);
    editor.SetList(&list);
    editor.m_subFolders = 1;
    editor.m_inclusionMode = 0;
    editor.FillList();
    editor.resize(520, 300);
    ok &= RenderWindow(&editor, folder, "filetype-list-include");

    CFileTypeSelectDialog chooser(&config, true);
    chooser.BuildTypeGroups();
    for (const auto& [row, name] : {std::pair{0, "filetype-chooser-custom"}, std::pair{1, "filetype-chooser-group"}}) {
        // Registered before Choose, which runs the dialog until this callback rejects it. The cast
        // relies on the chooser being the dialog that shows. Its groups were built before the
        // loop, so rows 0 and 1 can be selected here.
        testsupport::WhenDialogShows([&ok, &folder, row = row, name = name](QDialog* dialog) {
            auto* self = static_cast<CFileTypeSelectDialog*>(dialog);
            self->GroupList()->setCurrentItem(self->GroupList()->topLevelItem(row));
            ok &= RenderWindow(dialog, folder, name);
            dialog->reject();
        });
        CFileTypeSelectDialog::Request request;
        request.customType = {"Registro", "*.log", "", 0x26};
        chooser.Choose(request, nullptr);
    }
    return ok;
}

bool RenderSettingsSheet(const QString& folder, const std::string& home) {
    bool ok = true;
    CZkBkConfig config(home + "/QuentoBackup.ini");
    config.Load();
    // Set after Load(), so that nothing read from the file replaces the samples.
    config.NotifyAccount.sSmtpServer = "smtp.corvane.example";
    config.NotifyAccount.sSmtpPwd.SetPassword("secreto");
    config.NotifyAccount.sEMailAddr = "backup@corvane.example";
    config.NotifyAccount.sAdminEMail = "admin@corvane.example";
    config.DiskDrives.push_back({"/media/ana/USB-DATOS", platform::DriveType::Removable, 16000000000, 1, 1, 0});
    config.DiskDrives.push_back({"/mnt/red", platform::DriveType::Remote, 0, 1, 1, 1});
    config.DefDrvLetter = "/media/ana/USB-DATOS";
    StartupPlaces places;
    places.startup = {home + "/autostart", home + "/xdg-autostart"};
    places.menu = {home + "/applications", home + "/share-applications"};
    places.desktop = {home + "/Escritorio", home + "/Escritorio"};
    places.program = "/usr/bin/true";
    CConfigDialog sheet("Configurar Corvane", &config, QApplication::windowIcon(), nullptr, 0, places);
    const char* const names[] = {"settings-main", "settings-startup", "settings-notify",
                                 "settings-templates", "settings-drives", "settings-cdwriter"};
    // The names follow the order of the sheet's tabs, so a page added, removed or moved needs the
    // same change in the array and in the bound 6.
    for (int i = 0; i < 6; ++i) {
        sheet.Tabs()->SelectPage(i);
        ok &= RenderWindow(&sheet, folder, names[i]);
    }
    sheet.close();
    CDiskDriveEditDialog drive("Edit disk drive property", config.DiskDrives.front(), true, nullptr);
    ok &= RenderWindow(&drive, folder, "settings-drive-edit");
    CTemplateNameDialog name(nullptr);
    ok &= RenderWindow(&name, folder, "settings-template-name");
    return ok;
}

}  // namespace

int RenderSettingsWindows(const QString& folder) {
    testsupport::TempDir home;
    // Has to be in force before WriteSampleTemplates asks for the plugin folder, which belongs to
    // the current program home. Locals are destroyed in reverse order, so the guard ends before
    // the folder it names is removed.
    testsupport::EnvGuard homeVariable("QUENTOBACKUP_HOME", home.Path());
    WriteSampleTemplates();
    RegisteredFileTypes::Load();
    CZkBkConfig config;
    config.LoadProjectTypes();
    bool ok = RenderFileTypeWindows(folder, config);
    ok &= RenderSettingsSheet(folder, home.Path());
    return ok ? 0 : 1;
}

}  // namespace screenshots
