#include "gui/widgets/WindowLayout.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>
#include <vector>

#include <QAbstractItemView>
#include <QEvent>
#include <QFontMetrics>
#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QTreeView>
#include <QWidget>
#include <QWindow>

#include "common/CIniFile.h"
#include "common/SizeDateText.h"
#include "platform/core/Places.h"

namespace gui {

namespace {

CIniFile* g_appSettings = nullptr;

// The frame around the client area; nothing while the window system has not told it. While a window
// manager reparents a window, Qt may read the frame from a parent not yet grown to the window
// (negative margins): that is no frame yet either.
QMargins FrameMargins(const QWidget* window) {
    const QWindow* handle = window->windowHandle();
    const QMargins frame = handle ? handle->frameMargins() : QMargins();
    if (frame.left() < 0 || frame.top() < 0 || frame.right() < 0 || frame.bottom() < 0)
        return QMargins();
    return frame;
}

// How far a window whose frame would be `frame` moves so as not to lie where a shown window of the
// program is: a title bar's height down and right of it; where that would leave the screen, down
// and left, up and right or up and left. Nothing when no shown window is in that place (within
// half a step: a frame's difference included, the other window is all but hidden there).
QPoint AsideOffset(const QWidget* window, const QRect& frame) {
    const int step = std::max(24, window->style()->pixelMetric(QStyle::PM_TitleBarHeight) + 8);
    const int samePlace = step / 2;
    const QScreen* screen = QGuiApplication::screenAt(frame.center());
    const QRect area = (screen ? screen : QGuiApplication::primaryScreen())->availableGeometry();
    QPoint moved;
    const auto covers = [window, samePlace, &frame, &moved](const QWidget* other) {
        const QPoint apart = other->frameGeometry().topLeft() - (frame.topLeft() + moved);
        return other != window && other->isVisible() && !other->isMinimized() && std::abs(apart.x()) < samePlace &&
               std::abs(apart.y()) < samePlace;
    };
    const QPoint steps[] = {{step, step}, {-step, step}, {step, -step}, {-step, -step}};
    for (int moves = 0; moves < 32; ++moves) {
        const QWidgetList shown = QApplication::topLevelWidgets();
        if (std::none_of(shown.begin(), shown.end(), covers))
            break;
        const auto fits = [&](QPoint offset) { return area.contains(frame.translated(moved + offset)); };
        const QPoint* offset = std::find_if(std::begin(steps), std::end(steps), fits);
        moved += offset != std::end(steps) ? *offset : steps[0];
    }
    return moved;
}

// The client rectangle that gives the window the frame wanted, for the frame's margins.
using ClientRectFor = std::function<QRect(const QWidget* window, const QMargins& frame)>;

// The layout store keeps frames, and Qt places and sizes a top-level window by its client area. A
// reparenting window manager tells the frame only once it has framed the shown window, so a window
// placed before then is placed again, once, as soon as its frame is known: the frame then lies where
// it was wanted, and what is saved from it is what is restored (no drift by a frame's width at each
// opening).
class FramePlacer : public QObject {
public:
    static constexpr const char* kName = "qbFramePlacer";

    FramePlacer(QWidget* window, ClientRectFor clientRect, bool moves)
        : QObject(window), m_window(window), m_clientRect(std::move(clientRect)), m_moves(moves) {
        setObjectName(kName);
        // The frame comes after the widget's show: the window handle's expose and moves tell it.
        m_handle = window->windowHandle();
        if (m_handle)
            m_handle->installEventFilter(this);
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if ((watched != m_window && watched != m_handle) ||
            (type != QEvent::Show && type != QEvent::Move && type != QEvent::Resize && type != QEvent::Expose))
            return false;
        const QMargins frame = FrameMargins(m_window);
        if (frame.isNull() || frame == m_placedFor)
            return false;  // not framed yet, or placed for this frame already
        // While the manager frames the window it may report a frame more than once (a passing one,
        // then the real one): the window is placed again for each new frame, for a short while only,
        // so that a person who moves the window afterwards is never fought.
        if (m_placedFor.isNull())
            QTimer::singleShot(kSettleMs, this, [this] { Finish(); });
        m_placedFor = frame;
        // A maximised window keeps its place; it is placed when it is un-maximised.
        if (!(m_window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
            QRect client = m_clientRect(m_window, frame);
            // placed where it was wanted, and aside from a window there in the same move
            if (m_stepsAside)
                client.translate(AsideOffset(m_window, client.marginsAdded(frame)));
            if (m_moves)
                m_window->setGeometry(client);
            else if (client.size() != m_window->size())
                m_window->resize(client.size());
        }
        return false;
    }

    // Each placement from now on also steps the window aside (AsideOffset).
    void StepAsideToo() { m_stepsAside = true; }

private:
    static constexpr int kSettleMs = 2000;

    void Finish() {
        m_window->removeEventFilter(this);
        if (m_handle)
            m_handle->removeEventFilter(this);
        deleteLater();
    }

    QWidget* m_window;
    QPointer<QWindow> m_handle;
    ClientRectFor m_clientRect;
    bool m_moves;
    QMargins m_placedFor;
    bool m_stepsAside = false;
};

// Places the window so that its frame gets what `clientRect` asks, now with the frame known so far
// and again once the window system has told the real one; without `moves`, only sizes it (the
// window system or Qt chooses its place).
void PlaceByFrame(QWidget* window, const ClientRectFor& clientRect, bool moves) {
    // A later placement replaces the pending one of an earlier placement.
    for (QObject* old : window->findChildren<QObject*>(FramePlacer::kName, Qt::FindDirectChildrenOnly))
        delete old;
    // Some window systems know the frame as soon as the window exists: make it now, so the window
    // shows at its place rather than being moved after it appeared.
    if (!window->testAttribute(Qt::WA_WState_Created))
        window->winId();
    const QMargins frame = FrameMargins(window);
    const QRect client = clientRect(window, frame);
    if (moves)
        window->setGeometry(client);
    else
        window->resize(client.size());
    if (frame.isNull())
        new FramePlacer(window, clientRect, moves);
}

QSize Shrunk(const QSize& frameSize, const QMargins& frame) {
    return (frameSize - QSize(frame.left() + frame.right(), frame.top() + frame.bottom())).expandedTo(QSize(0, 0));
}

// Puts the window's frame at `topLeft` and gives the frame `frameSize`; either may be missing.
void PlaceFrame(QWidget* window, std::optional<QPoint> topLeft, std::optional<QSize> frameSize) {
    PlaceByFrame(
        window,
        [topLeft, frameSize](const QWidget* placed, const QMargins& frame) {
            const QPoint position = topLeft ? *topLeft + QPoint(frame.left(), frame.top()) : placed->pos();
            return QRect(position, frameSize ? Shrunk(*frameSize, frame) : placed->size());
        },
        topLeft.has_value());
}

// Room the window manager's title bar takes beside the title: the icon and the window buttons.
constexpr int kTitleBarRoom = 120;

// Whether a top-left corner leaves the window within reach: on a screen, at least 10 pixels from its
// right and bottom edges.
bool CornerOnSomeScreen(QPoint corner) {
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect area = screen->geometry();
        if (QRect(area.topLeft(), area.size() - QSize(10, 10)).contains(corner))
            return true;
    }
    return false;
}

// The frame moved, and shrunk where it is larger, so that it lies whole in the work area of the
// screen its top-left corner is on (the primary screen otherwise): a placement saved on a larger
// screen would otherwise open with its bottom, and the buttons there, out of reach.
QRect FittedOnScreen(QRect frame) {
    const QScreen* screen = QGuiApplication::screenAt(frame.topLeft());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return frame;
    const QRect area = screen->availableGeometry();
    frame.setSize(frame.size().boundedTo(area.size()));
    frame.moveLeft(std::clamp(frame.left(), area.left(), area.right() + 1 - frame.width()));
    frame.moveTop(std::clamp(frame.top(), area.top(), area.bottom() + 1 - frame.height()));
    return frame;
}

QPoint PrimaryCorner() {
    const QScreen* primary = QGuiApplication::primaryScreen();
    return (primary ? primary->geometry().topLeft() : QPoint(0, 0)) + QPoint(10, 10);
}

std::string ColumnKey(int i) { return "Col_" + std::to_string(i); }

// Shows column order[i] at display position i; only an order that names each column once.
void ApplyColumnOrder(QHeaderView* header, const std::vector<int>& order) {
    std::set<int> seen;
    for (int column : order) {
        if (column < 0 || column >= header->count() || !seen.insert(column).second)
            return;
    }
    for (int position = 0; position < static_cast<int>(order.size()); ++position) {
        const int from = header->visualIndex(order[position]);
        if (from != position)
            header->moveSection(from, position);
    }
}

}  // namespace

QHeaderView* HeaderOf(const QAbstractItemView* list) {
    if (const auto* tree = qobject_cast<const QTreeView*>(list))
        return tree->header();
    if (const auto* table = qobject_cast<const QTableView*>(list))
        return table->horizontalHeader();
    return nullptr;
}

std::string GetAppSettingsPath() { return platform::ProgramHome() + "/" + kAppSettingsFileName; }

std::unique_ptr<CIniFile> CreateAppSettings() { return std::make_unique<CIniFile>(GetAppSettingsPath(), true); }

void SetAppSettings(CIniFile* store) { g_appSettings = store; }

CIniFile* GetAppSettings() { return g_appSettings; }

void SaveWindowPlacement(const QWidget* window, CIniFile* store, std::string_view section, bool always) {
    if (!window || !store)
        return;
    const bool maximized = window->isMaximized();
    store->SetBool(section, "maximized", maximized);
    if (maximized && !always)
        return;
    const QRect frame = window->frameGeometry();
    store->SetInt(section, "left", frame.x());
    store->SetInt(section, "top", frame.y());
    store->SetInt(section, "right", frame.x() + frame.width());
    store->SetInt(section, "bottom", frame.y() + frame.height());
}

bool LoadWindowPlacement(QRect& rect, CIniFile* store, std::string_view section, bool* maximized) {
    if (!store || !store->KeyExists(section, "maximized"))
        return false;
    if (maximized)
        *maximized = store->GetBool(section, "maximized", false);
    const int left = store->GetInt(section, "left", rect.x());
    const int top = store->GetInt(section, "top", rect.y());
    const int right = store->GetInt(section, "right", rect.x() + rect.width());
    const int bottom = store->GetInt(section, "bottom", rect.y() + rect.height());
    rect = QRect(left, top, right - left, bottom - top);
    return true;
}

bool RestoreWindowPlacement(QWidget* window, CIniFile* store, std::string_view section,
                            std::optional<QPoint> defaultPosition, std::optional<QSize> defaultSize,
                            bool keepOnScreen) {
    if (!window)
        return false;
    // A window first saved while maximised has no stored rectangle: it keeps its own.
    QRect frame = window->frameGeometry();
    bool maximized = false;
    if (!LoadWindowPlacement(frame, store, section, &maximized)) {
        if (defaultPosition || defaultSize)
            PlaceFrame(window, defaultPosition, defaultSize);
        return false;
    }
    if (keepOnScreen && !CornerOnSomeScreen(frame.topLeft())) {
        const QPoint corner = defaultPosition ? *defaultPosition : PrimaryCorner();
        const QPoint farCorner = frame.topLeft() + QPoint(frame.width(), frame.height());
        // The bottom-right corner stays, so the window grows; one that would then be turned inside
        // out (it lay above or left of the new corner) keeps its size instead.
        if (farCorner.x() > corner.x() && farCorner.y() > corner.y())
            frame = QRect(corner, QSize(farCorner.x() - corner.x(), farCorner.y() - corner.y()));
        else
            frame.moveTopLeft(corner);
    }
    if (keepOnScreen && !maximized)
        frame = FittedOnScreen(frame);
    PlaceFrame(window, frame.topLeft(), frame.size());
    if (maximized)
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
    return true;
}

void PlaceDialog(QWidget* dialog, const QWidget* owner) {
    if (!dialog)
        return;
    // Sized as it will show: its style and fonts first, then its layout.
    dialog->ensurePolished();
    if (!dialog->testAttribute(Qt::WA_Resized))
        dialog->adjustSize();
    QFont titleFont = dialog->font();
    titleFont.setBold(true);
    const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(dialog->windowTitle()) + kTitleBarRoom;
    if (dialog->width() < titleWidth)
        dialog->resize(std::min(titleWidth, dialog->maximumWidth()), dialog->height());
    const bool onOwner = owner && owner->isVisible() && !owner->isMinimized();
    PlaceByFrame(
        dialog,
        [onOwner, owner](const QWidget* placed, const QMargins& frame) {
            const QSize frameSize = placed->size().grownBy(frame);
            const QScreen* screen = onOwner ? owner->screen() : QGuiApplication::primaryScreen();
            const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
            const QRect area = onOwner ? owner->frameGeometry() : available;
            QPoint corner(area.x() + (area.width() - frameSize.width()) / 2,
                          area.y() + (area.height() - frameSize.height()) / 2);
            // A dialog larger than its owner stays on the owner's screen, its title bar first.
            corner.setX(std::max(available.left(), std::min(corner.x(), available.right() + 1 - frameSize.width())));
            corner.setY(std::max(available.top(), std::min(corner.y(), available.bottom() + 1 - frameSize.height())));
            return QRect(corner + QPoint(frame.left(), frame.top()), placed->size());
        },
        true);
}

void StepAsideFromShownWindows(QWidget* window) {
    if (!window || window->isMaximized())
        return;
    window->move(window->pos() + AsideOffset(window, window->frameGeometry()));
    // A placement that waits for the frame places the window again once the manager has framed it:
    // over its opener, or at its stored place, where the step would be undone.
    for (QObject* pending : window->findChildren<QObject*>(FramePlacer::kName, Qt::FindDirectChildrenOnly))
        static_cast<FramePlacer*>(pending)->StepAsideToo();
}

const QWidget* OpenerOf(const QWidget* window) {
    const QWidget* parent = window ? window->parentWidget() : nullptr;
    if (parent && parent->isVisible() && !parent->isMinimized())
        return parent->window();
    const QWidget* active = QApplication::activeWindow();
    return active && active != window ? active : nullptr;
}

void SaveListColumns(const QAbstractItemView* list, CIniFile* store, std::string_view section) {
    const QHeaderView* header = list ? HeaderOf(list) : nullptr;
    if (!header || !store)
        return;
    const int count = header->count();
    store->SetInt(section, "ColCount", count);
    for (int i = 0; i < count; ++i) {
        store->SetString(section, ColumnKey(i),
                         std::to_string(header->sectionSize(i)) + ";" + std::to_string(header->logicalIndex(i)));
    }
}

bool LoadListColumns(QAbstractItemView* list, CIniFile* store, std::string_view section) {
    if (!list || !store || !store->KeyExists(section, "ColCount"))
        return false;
    QHeaderView* header = HeaderOf(list);
    if (!header)
        return true;
    const int count = std::min(store->GetInt(section, "ColCount", 0), header->count());
    if (count <= 0)
        return true;
    std::vector<int> order(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        order[static_cast<size_t>(i)] = header->logicalIndex(i);
    for (int i = 0; i < count; ++i) {
        const std::string value = store->GetString(section, ColumnKey(i), "");
        if (value.empty())
            continue;
        const size_t split = value.find(';');
        const int width = common::StrToIntDef(std::string_view(value).substr(0, split), 0);
        const int position =
            split == std::string::npos ? 0 : common::StrToIntDef(std::string_view(value).substr(split + 1), 0);
        if (width >= 0)
            header->resizeSection(i, width);
        if (position >= 0)
            order[static_cast<size_t>(i)] = position;
    }
    ApplyColumnOrder(header, order);
    return true;
}

}  // namespace gui
