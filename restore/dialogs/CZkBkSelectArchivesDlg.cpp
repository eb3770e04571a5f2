/*
 * Shows archives as a list with ticks and counts those ticked. The ticks live in the list's items:
 * State reads them, SetAll changes them for the three buttons, and ShowSelection rewrites the
 * count after each change. The rows handed in are kept beside them, and Rows returns a copy of
 * those with the ticks filled in. This rests on item i standing for row i, so items must not be
 * sorted, added or removed.
 */
#include "restore/dialogs/CZkBkSelectArchivesDlg.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "gui/widgets/ControlId.h"
#include "gui/widgets/WindowLayout.h"
#include "restore/dialogs/DialogButtons.h"

CZkBkSelectArchivesDlg::CZkBkSelectArchivesDlg(const std::string& caption, std::vector<platform::ui::TickRow> rows,
                                               QWidget* owner)
    : QDialog(owner), m_rows(std::move(rows)) {
    setWindowTitle(QString::fromStdString(caption));
    setWindowIcon(QApplication::windowIcon());
    m_list = new QTreeWidget(this);
    gui::SetControlId(m_list, 1242);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHeaderLabels({QStringLiteral("Archive name")});
    // Header clicks are switched off; the order of the items has to stay that of m_rows.
    m_list->header()->setSectionsClickable(false);
    m_list->header()->setStretchLastSection(true);
    m_list->setMinimumSize(360, 180);
    const QIcon archiveIcon = style()->standardIcon(QStyle::SP_FileIcon);
    for (const platform::ui::TickRow& row : m_rows) {
        auto* item = new QTreeWidgetItem(m_list, {QString::fromStdString(row.text)});
        item->setIcon(0, archiveIcon);
        // A tickable row starts with the tick it came with. In the other branch the item is
        // disabled, and that missing flag is what State later recognises it by.
        if (row.tickable) {
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, row.ticked ? Qt::Checked : Qt::Unchecked);
        } else {
            // The grey box: shown, never ticked.
            item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEnabled);
            item->setCheckState(0, Qt::Unchecked);
        }
    }
    if (m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
    // Connected only after the rows are filled: setting flags and ticks emits itemChanged, and
    // ShowSelection writes to m_selection, which is created just below.
    connect(m_list, &QTreeWidget::itemChanged, this, [this] { ShowSelection(); });

    m_selection = new QLabel(this);
    gui::SetControlId(m_selection, 1153);
    const struct {
        const char* text;
        int id;
        void (CZkBkSelectArchivesDlg::*action)();
    } kButtons[] = {{"Selecc. Todo", 1155, &CZkBkSelectArchivesDlg::SelectAll},
                    {"Limpiar Todo", 1156, &CZkBkSelectArchivesDlg::ClearAll},
                    {"Inv", 1139, &CZkBkSelectArchivesDlg::Invert}};
    auto* tickButtons = new QHBoxLayout;
    for (const auto& b : kButtons) {
        auto* button = new QPushButton(QString::fromUtf8(b.text), this);
        gui::SetControlId(button, b.id);
        const auto action = b.action;
        // Focus returns to the list after the change, so the keyboard goes on working there and
        // not on the button.
        connect(button, &QPushButton::clicked, this, [this, action] {
            (this->*action)();
            m_list->setFocus();
        });
        tickButtons->addWidget(button);
    }
    tickButtons->addStretch();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    restore::AddEndButton(this, buttons, QStringLiteral("OK"), Ok, true);
    restore::AddEndButton(this, buttons, QStringLiteral("Cancelar"), Cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_selection);
    layout->addWidget(m_list);
    layout->addLayout(tickButtons);
    layout->addLayout(buttons);
    // The rows were filled before the signal was connected, so the count has to be written once
    // here.
    ShowSelection();
    m_list->setFocus();
    gui::PlaceDialog(this, owner);
}

// Gives 0 for a row that does not exist. The enabled flag is tested before the tick, because a
// grey row also has an unticked box and would otherwise pass for one that can be ticked.
int CZkBkSelectArchivesDlg::State(int row) const {
    const QTreeWidgetItem* item = m_list->topLevelItem(row);
    if (!item)
        return 0;
    if (!(item->flags() & Qt::ItemIsEnabled))
        return kNoCopy;
    return item->checkState(0) == Qt::Checked ? kTicked : kUnticked;
}

void CZkBkSelectArchivesDlg::SelectAll() { SetAll([](int) { return kTicked; }); }
void CZkBkSelectArchivesDlg::ClearAll() { SetAll([](int) { return kUnticked; }); }
// Swaps each row by its own state: ticked, unticked, ticked becomes unticked, ticked, unticked.
void CZkBkSelectArchivesDlg::Invert() { SetAll([](int state) { return state == kTicked ? kUnticked : kTicked; }); }

void CZkBkSelectArchivesDlg::SetAll(const std::function<int(int)>& change) {
    // Without the blocker every setCheckState would run ShowSelection, which walks the whole list,
    // so the work would grow with the square of the rows. The count is written once after the loop
    // instead.
    const QSignalBlocker quiet(m_list);
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        const int state = State(i);
        if (state == kNoCopy)
            continue;
        m_list->topLevelItem(i)->setCheckState(0, change(state) == kTicked ? Qt::Checked : Qt::Unchecked);
    }
    ShowSelection();
}

QString CZkBkSelectArchivesDlg::SelectionText() const { return m_selection->text(); }

void CZkBkSelectArchivesDlg::ShowSelection() {
    int ticked = 0;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        ticked += State(i) == kTicked ? 1 : 0;
    // The total includes the grey rows: with five rows, one of them grey, and two ticked, the text
    // is "Selected archives (2 from 5)".
    m_selection->setText(ticked == 0 ? QStringLiteral("Select archives")
                                     : QStringLiteral("Selected archives (%1 from %2)").arg(ticked).arg(m_list->topLevelItemCount()));
}

std::vector<platform::ui::TickRow> CZkBkSelectArchivesDlg::Rows() const {
    // Starts from the rows as they were handed in, so only `ticked` can differ. A row that is not
    // tickable comes back unticked, even if it came in with `ticked` set.
    std::vector<platform::ui::TickRow> rows = m_rows;
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i].ticked = State(static_cast<int>(i)) == kTicked;
    return rows;
}
