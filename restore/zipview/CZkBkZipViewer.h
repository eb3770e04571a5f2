#pragma once
// The ZIP viewer: any ZIP archive's entries as a sortable list, extracted, viewed, opened with the
// desktop or tested. A top-level window that deletes itself when closed.

#include <string>

#include "restore/zipview/ZipWindow.h"

class CZkBkZipViewer : public restore::ZipWindow {
    Q_OBJECT
public:
    explicit CZkBkZipViewer(QWidget* owner);

protected:
    OpenJob OpenJobOf() const override;
    std::unique_ptr<engine::ZipEntryAccess> MakeAccess() override;
    std::vector<uint32_t> AllRowsForExtract() const override;
};

// Shows a new viewer over `owner`: with a path it opens that archive at once, without one it asks
// for an archive. The window deletes itself when closed.
CZkBkZipViewer* OpenZipViewer(const std::string& path, QWidget* owner);
