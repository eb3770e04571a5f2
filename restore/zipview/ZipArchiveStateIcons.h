#pragma once
// The pictures of a browser row's archive: the newest archive of the chain, an older one, and an
// older one that cannot be found. The list and the legend show the same ones.

#include <QIcon>
#include <QString>

#include "engine/archives/CZkBkZipFileRecord.h"

namespace restore {

QIcon ArchiveStateIcon(ZipRowArchive where);
// "Archivo Actual", "Archivo Anterior", "Archivo Anterior Ausente"; empty for the viewer's rows.
QString ArchiveStateText(ZipRowArchive where);

}  // namespace restore
