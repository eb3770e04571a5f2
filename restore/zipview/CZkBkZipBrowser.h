#pragma once
// The ZIP browser: a project's backup as the catalogue inside its archive lists it, each file read
// from the archive of the backup chain that holds it. A top-level window that deletes itself when
// closed.

#include <memory>
#include <string>

#include "restore/zipview/ZipWindow.h"

class CBkArchiveIndex;

class CZkBkZipBrowser : public restore::ZipWindow {
    Q_OBJECT
public:
    // `archiveIndex` (may be null) finds the chain's archives that are not beside the opened one;
    // the browser's jobs share it, so that one left running keeps it after the program let it go.
    CZkBkZipBrowser(std::shared_ptr<CBkArchiveIndex> archiveIndex, QWidget* owner);

    void OnLegend() override;

protected:
    OpenJob OpenJobOf() const override;
    // The archive in the viewer, when the person chose it at the failure's message.
    void OnOpenFailed(const std::string& path, const engine::ZipJobResult& result) override;
    std::unique_ptr<engine::ZipEntryAccess> MakeAccess() override;
    std::vector<uint32_t> AllRowsForExtract() const override;
};

// Shows a new browser over `owner`. A path without "*" is opened at once; a path with "*" is a
// folder and a mask ("/backups/*.zip") for the open dialog, which is shown at once.
CZkBkZipBrowser* OpenZipBrowser(const std::string& pathOrMask, std::shared_ptr<CBkArchiveIndex> archiveIndex,
                                QWidget* owner);
