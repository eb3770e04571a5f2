#pragma once
// The small information windows of the archive windows: the archive (342 viewer, 347 browser),
// one file (341 viewer, 348 browser) and the browser's legend of archive pictures (350). Each is
// complete after its constructor and shows what it was given when it was made. One class of each
// kind serves both windows: CZkBkZipArchiveInfoDlg in place of CZkBkZipViewerArcInfoDlg and
// CZkBkZipBrowserArcInfoDlg, CZkBkZipFileInfoDlg in place of CZkBkZipViewerFileInfoDlg and
// CZkBkZipBrowserFileInfoDlg.

#include <QDialog>

#include "engine/archives/CZkBkZipFileRecord.h"

namespace engine {
struct ZipWorkerRecord;
}

class CZkBkZipArchiveInfoDlg : public QDialog {
    Q_OBJECT
public:
    CZkBkZipArchiveInfoDlg(const engine::ZipWorkerRecord& record, QWidget* owner);
};

class CZkBkZipFileInfoDlg : public QDialog {
    Q_OBJECT
public:
    CZkBkZipFileInfoDlg(const engine::ZipWorkerRecord& record, const CZkBkZipFileRecord& row, QWidget* owner);
};

class CZkBkZipLegendDlg : public QDialog {
    Q_OBJECT
public:
    explicit CZkBkZipLegendDlg(QWidget* owner);
};

namespace restore {
// The ratio bar's position: compressed * 100 / uncompressed, 100 for an empty file.
int CompressRatio(uint64_t compressed, uint64_t uncompressed);
}  // namespace restore
