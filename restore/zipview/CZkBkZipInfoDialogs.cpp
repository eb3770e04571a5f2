/*
 * Builds three small dialogs that are filled once, in their constructors: facts about an archive,
 * facts about one of its rows, and the legend of archive pictures. The first two share InfoLayout,
 * a helper that sets up the frame and then appends labelled rows to its form as the constructor
 * calls Field and Ratio. The record's kind decides between viewer and browser wording and which
 * extra rows appear. The dialogs keep no reference to the record, so later changes to it do not
 * show.
 */
#include "restore/zipview/CZkBkZipInfoDialogs.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

#include "common/FormatText.h"
#include "common/SizeDateText.h"
#include "gui/widgets/ControlId.h"
#include "gui/widgets/HelpPages.h"
#include "gui/widgets/WindowLayout.h"
#include "projects/filetypes/RegisteredFileTypes.h"
#include "restore/zipview/SpanishDates.h"
#include "restore/zipview/ZipArchiveStateIcons.h"
#include "engine/archives/ArchiveSums.h"
#include "engine/archives/ZipEntryAccess.h"
#include "engine/archives/ZipWorkerRecord.h"

namespace restore {

// Converts to double before multiplying, so compressed * 100 cannot overflow 64 bits. The cast
// drops the fraction: 2 of 3 gives 66, and 999 of 1000 gives 99. The zero test avoids a division
// by zero.
int CompressRatio(uint64_t compressed, uint64_t uncompressed) {
    if (uncompressed == 0) return 100;
    return static_cast<int>(static_cast<double>(compressed) * 100.0 / static_cast<double>(uncompressed));
}

}  // namespace restore

namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

QString LongTime(int64_t seconds) { return restore::LongDateAndTime(platform::Time(seconds)); }

QString SizeText(uint64_t bytes) { return Text(common::FormatSize(bytes, "%M (%B %b)")); }

// The window's frame: the name on top beside the picture, the fields, the ratio bar, OK.
class InfoLayout {
public:
    // This object can be a local of the dialog's constructor: the widgets belong to the dialog and
    // live on after it is gone. The form is placed above the buttons while still empty, so rows
    // added later land in between.
    InfoLayout(QDialog* dialog, const QString& name, const QIcon& icon, int helpContext) : m_dialog(dialog) {
        dialog->setWindowIcon(QApplication::windowIcon());
        auto* picture = new QLabel(dialog);
        picture->setPixmap(icon.pixmap(32, 32));
        // A read-only line edit, not a label, so that a name wider than the field can be scrolled
        // and copied. The width is the text's plus 16, held between 320 and 900: 500 gives 516,
        // 100 gives 320, 1200 gives 900.
        auto* nameEdit = new QLineEdit(name, dialog);
        nameEdit->setReadOnly(true);
        // the whole name shows (a chain's archive names run long), up to about a screen's width
        nameEdit->setMinimumWidth(std::clamp(nameEdit->fontMetrics().horizontalAdvance(name) + 16, 320, 900));
        gui::SetControlId(nameEdit, 1208);
        auto* top = new QHBoxLayout;
        top->addWidget(picture);
        top->addWidget(nameEdit);
        m_form = new QFormLayout;
        auto* ok = new QPushButton(QStringLiteral("OK"), dialog);
        ok->setDefault(true);
        QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
        // F1 anywhere in the dialog, as its "Ayuda" button
        QPushButton* help = gui::AddWindowHelp(dialog, helpContext);
        m_buttons = new QHBoxLayout;
        m_buttons->addStretch();
        m_buttons->addWidget(ok);
        m_buttons->addWidget(help);
        auto* layout = new QVBoxLayout(dialog);
        layout->addLayout(top);
        layout->addLayout(m_form);
        layout->addLayout(m_buttons);
        // Keeps the focus off the name field, which was created first and would otherwise take it.
        ok->setFocus();
    }
    // Rows appear in call order. The label is read as UTF-8, needed for texts such as "Tamaño:",
    // and the value can be selected for copying.
    void Field(const char* label, const QString& value, int id) {
        auto* text = new QLabel(value, m_dialog);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        gui::SetControlId(text, id);
        m_form->addRow(QString::fromUtf8(label), text);
    }
    void Ratio(uint64_t compressed, uint64_t uncompressed) {
        auto* bar = new QProgressBar(m_dialog);
        bar->setRange(0, 100);
        bar->setValue(restore::CompressRatio(compressed, uncompressed));
        gui::SetControlId(bar, 1005);
        m_form->addRow(QStringLiteral("Compress Ratio:"), bar);
    }

private:
    QDialog* m_dialog;
    QFormLayout* m_form;
    QHBoxLayout* m_buttons;
};

// Values outside 0 to 2 give "Unknown" rather than failing.
const char* BackupKindText(int kind) {
    switch (kind) {
    case 0: return "Full";
    case 1: return "Incremental";
    case 2: return "Diferencial ";
    default: return "Unknown";
    }
}

}  // namespace

CZkBkZipArchiveInfoDlg::CZkBkZipArchiveInfoDlg(const engine::ZipWorkerRecord& record, QWidget* owner) : QDialog(owner) {
    const bool browser = record.kind == engine::ZipWindowKind::Browser;
    setWindowTitle(browser ? QStringLiteral("Información de Archivo") : QStringLiteral("Información del Archivo"));
    InfoLayout layout(this, Text(record.archiveName), style()->standardIcon(QStyle::SP_DriveHDIcon),
                      browser ? gui::kHelpZipBrowserArcInfo : gui::kHelpZipViewerArcInfo);
    if (browser) {
        layout.Field("Projecto:", Text(record.projectName), 1010);
        layout.Field("Tipo de Archivo:", QString::fromUtf8(BackupKindText(record.backupKind)), 1215);
    }
    layout.Field("Carpeta:", Text(record.archiveFolder), 1211);
    layout.Field("Tamaño:", SizeText(record.totalCompressed), 1009);
    layout.Field("Tamaño unZIP:", SizeText(record.totalSize), 1214);
    // Compares the two totals, so large files weigh more than they would in an average of per-file
    // ratios.
    layout.Ratio(record.totalCompressed, record.totalSize);
    // The rows mix files and folders, so the files are what is left after subtracting: 120 rows
    // with 20 folders give 100 files. The cast turns count_if's signed result into the unsigned
    // type that the subtraction uses.
    const auto folders = static_cast<uint64_t>(
        std::count_if(record.rows.begin(), record.rows.end(), [](const CZkBkZipFileRecord& row) { return row.IsFolder(); }));
    layout.Field(browser ? "Contiene:" : "Contenido:", Text(engine::ContentsText(record.rows.size() - folders, folders)),
                 1218);
    layout.Field("Creado:", LongTime(record.archiveTime), 1209);
    gui::PlaceDialog(this, owner);
}

CZkBkZipFileInfoDlg::CZkBkZipFileInfoDlg(const engine::ZipWorkerRecord& record, const CZkBkZipFileRecord& row,
                                         QWidget* owner)
    : QDialog(owner) {
    const bool browser = record.kind == engine::ZipWindowKind::Browser;
    setWindowTitle(QStringLiteral("Propiedades"));
    // Folder is tested before hidden, so a hidden folder still gets the folder picture.
    const QIcon icon = style()->standardIcon(row.IsFolder()   ? QStyle::SP_DirIcon
                                             : row.IsHidden() ? QStyle::SP_MessageBoxWarning
                                                              : QStyle::SP_FileIcon);
    InfoLayout layout(this, QString::fromStdString(std::string(row.ShownName())), icon,
                      browser ? gui::kHelpZipBrowserFileInfo : gui::kHelpZipViewerFileInfo);
    // A browser's rows can lie in different archives, so the name is looked up by the row's own
    // archive.
    if (browser) layout.Field("Nombre", Text(engine::GetArchiveName(record, row.archive)), 1012);
    layout.Field("Carpeta:", QString::fromStdString(std::string(row.ShownPath())), 1211);
    // Get can come back empty; TypeText then receives a null type table. The local keeps the
    // result in scope while the address of its table is in use.
    const auto types = RegisteredFileTypes::Get();
    layout.Field("Tipo:", Text(engine::TypeText(row.FileName(), types ? &types->Types : nullptr)), 1010);
    layout.Field("Tamaño:", SizeText(row.compressed), 1009);
    layout.Field("Tamaño unZIP:", SizeText(row.size), 1214);
    layout.Ratio(row.compressed, row.size);
    // Hexadecimal without leading zeros: 0x0000BEEF shows as BEEF.
    layout.Field("CRC", Text(common::FormatText("%X", row.crc)), 1011);
    layout.Field("Creado:", LongTime(row.modified), 1209);
    if (browser) layout.Field("Archive", restore::ArchiveStateText(row.where), 1013);
    gui::PlaceDialog(this, owner);
}

// Uses the same ArchiveStateText as the browser's file properties, so the legend and that dialog
// word a state alike.
CZkBkZipLegendDlg::CZkBkZipLegendDlg(QWidget* owner) : QDialog(owner) {
    setWindowTitle(QStringLiteral("Leyenda"));
    setWindowIcon(QApplication::windowIcon());
    auto* layout = new QVBoxLayout(this);
    const ZipRowArchive states[] = {ZipRowArchive::Current, ZipRowArchive::Older,
                                             ZipRowArchive::OlderMissing};
    // Labels are numbered in array order: Current 1350, Older 1351, OlderMissing 1352. Reordering
    // the states moves the ids.
    int id = 1350;
    for (const ZipRowArchive state : states) {
        auto* row = new QHBoxLayout;
        auto* picture = new QLabel(this);
        picture->setPixmap(restore::ArchiveStateIcon(state).pixmap(16, 16));
        auto* label = new QLabel(restore::ArchiveStateText(state), this);
        gui::SetControlId(label, id++);
        row->addWidget(picture);
        row->addWidget(label, 1);
        layout->addLayout(row);
    }
    auto* close = new QPushButton(QStringLiteral("Cerrar"), this);
    gui::SetControlId(close, 2);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addLayout(buttons);
    gui::PlaceDialog(this, owner);
}
