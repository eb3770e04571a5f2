/*
 * Builds the frame that the wizard's pages share, a painted strip beside a title and an empty
 * body, and gives the page events neutral answers. A derived page fills Body() in its constructor
 * and overrides just the events it cares about; the rest let the sheet follow its ordinary order.
 * Button changes are passed on to the sheet, so they work only once the page has been added to it.
 */
#include "editor/wizard/CBkWizPage.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

#include "editor/wizard/CBkProjectWizard.h"
#include "gui/widgets/CTitleStatic.h"
#include "gui/widgets/ControlId.h"

namespace {

// The picture down the left side of every page: the program has no wizard artwork of its own, so a
// tinted panel with the program's icon stands in for it.
class SidePicture : public QWidget {
public:
    static constexpr int kWidth = 120;
    SidePicture() { setFixedWidth(kWidth); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The colours come from the palette on each paint, so the strip follows a change of theme.
        const QColor tint = palette().color(QPalette::Highlight);
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0, tint.lighter(130));
        gradient.setColorAt(1, tint.darker(160));
        painter.fillRect(rect(), gradient);
        const QIcon icon = QApplication::windowIcon();
        // Without a window icon the strip shows the gradient alone. Otherwise the icon is centred:
        // (120 - 64) / 2 puts it 28 pixels from the left.
        if (!icon.isNull()) {
            constexpr int kIconSize = 64;
            icon.paint(&painter, QRect((width() - kIconSize) / 2, 24, kIconSize, kIconSize));
        }
    }
};

}  // namespace

CBkWizPage::CBkWizPage(int dialogId, const QString& caption, QWidget* parent)
    : QWidget(parent), m_dialogId(dialogId), m_caption(caption) {
    gui::SetControlId(this, dialogId);
    auto* picture = gui::WithId(new SidePicture, kSidePictureId);

    m_title = gui::WithId(new CTitleStatic(caption), kTitleId);
    m_title->SetTextColor(QColor(0, 0, 0));
    m_title->SetFontSize(10);
    m_title->SetFontStyle(CTitleStatic::kBold);
    m_title->RecreateFont();
    m_title->setWordWrap(true);

    m_body = new QWidget;
    auto* right = new QVBoxLayout;
    right->setContentsMargins(15, 12, 10, 6);
    right->addWidget(m_title);
    right->addSpacing(10);
    // The stretch factor gives the body all the height the title leaves.
    right->addWidget(m_body, 1);

    // Installing the layout on the page makes the page the parent, and so the owner, of the
    // widgets created above without one.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(picture);
    layout->addLayout(right, 1);
}

CBkWizPage::~CBkWizPage() = default;

void CBkWizPage::OnSetActive() {}

int CBkWizPage::OnWizardNext() { return kDefault; }

int CBkWizPage::OnWizardBack() { return kDefault; }

bool CBkWizPage::OnWizardFinish() { return true; }

// Dereferences the sheet pointer, which is null until the page is added: call it from OnSetActive
// or later, not from a constructor.
void CBkWizPage::SetWizardButtons(int flags) const { m_sheet->SetWizardButtons(flags); }

void CBkWizPage::SetTitle(const QString& title) { m_title->setText(title); }

QString CBkWizPage::AppTitle() { return QStringLiteral("QuentoBackup"); }
