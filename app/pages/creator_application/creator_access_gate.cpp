/*
 * Holds back a creator tool until the account is known to qualify, by switching a stacked layout
 * between a spinner, a refusal notice and the tool itself. The spinner and notice are built at
 * once, while the tool comes from a factory kept for later. rebuild() reads the session, the
 * cached user and the profile, lets decideCreatorAccess judge them and shows the matching widget.
 */
#include "creator_access_gate.h"

#include "app/components/common/image/orvat_image_spinner.h"
#include "app/components/common/text/orvat_label.h"
#include "app/components/mine/mine_detail_scaffold.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "app/constants/routes/app_routes.h"
#include "app/managers/ov_current_user_controller.h"
#include "app/session/session_store.h"
#include "app/viewmodels/mine/mine_view_model.h"
#include "framework/routing/router.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace orvat {

namespace {

// A person outline in a tinted circle.
class NoticeIcon : public QWidget
{
public:
    // The size is fixed because the figure below is drawn at absolute coordinates inside 64 by 64.
    NoticeIcon() { setFixedSize(64, 64); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(OrvatColors::brandTint);
        painter.drawEllipse(QRectF(rect()));
        painter.setPen(QPen(OrvatColors::brand, 2.4, Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        // The head is 14 px wide from x 25, so its centre is at 32, the middle of the icon.
        painter.drawEllipse(QRectF(25, 17, 14, 14));
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. 180 *
        // 16 therefore draws the upper half of the ellipse, which forms the shoulders.
        painter.drawArc(QRectF(18, 33, 28, 24), 0, 180 * 16);
    }
};

// The label is returned without a parent. It gets one when the caller adds it to a layout that is
// installed on a widget.
QLabel *centredLabel(const QString &text, const OrvatTextStyle &style)
{
    auto *label = new OrvatLabel(text);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    label->setFont(style.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
    return label;
}

} // namespace

CreatorAccessGate::CreatorAccessGate(PageFactory makePage, QWidget *parent)
    : ConsumerWidget(parent)
    , m_makePage(std::move(makePage))
    , m_stack(new QStackedLayout(this))
    , m_waiting(new QWidget)
{
    setObjectName(QStringLiteral("creator-access-gate"));
    m_stack->setContentsMargins(0, 0, 0, 0);

    auto *waitingColumn = new QVBoxLayout(m_waiting);
    auto *spinner = new OrvatImageSpinner(OrvatColors::brand, 28);
    spinner->setAccessibleName(QStringLiteral("加载中"));
    waitingColumn->addWidget(spinner, 0, Qt::AlignCenter);
    m_waiting->setAutoFillBackground(true);
    // The first widget added to an empty stacked layout becomes the current one, so the spinner
    // shows until the first rebuild() decides.
    m_stack->addWidget(m_waiting);

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(32, 24, 32, 24);
    column->setSpacing(12);
    // Together with the stretch of 2 at the bottom this puts the notice above the middle: of 300
    // px spare height, 100 go above and 200 below.
    column->addStretch(1);
    column->addWidget(new NoticeIcon, 0, Qt::AlignHCenter);
    QLabel *title =
        centredLabel(QStringLiteral("当前账号不是有效UP主"), OrvatTextStyles::titleLarge);
    title->setObjectName(QStringLiteral("creator-access-title"));
    column->addWidget(title);
    column->addWidget(centredLabel(QStringLiteral("创作者身份尚未生效，无法使用该功能。"),
                                   OrvatTextStyles::bodySmall));
    auto *back = new QPushButton(QStringLiteral("返回我的"));
    back->setObjectName(QStringLiteral("creator-access-back"));
    OrvatTheme::applyButtonVariant(back, OrvatButtonVariant::Filled);
    back->setMaximumWidth(240);
    column->addSpacing(8);
    column->addWidget(back, 0, Qt::AlignHCenter);
    column->addStretch(2);
    m_backToMine = back;
    connect(back, &QPushButton::clicked, this, [this] {
        // The router is looked up on each click, starting from this widget. If none is found, the
        // click does nothing.
        if (Router *router = Router::of(this))
            router->replace(AppRoutes::mine);
    });
    m_notice = new MineDetailScaffold(QString(), body);
    m_stack->addWidget(m_notice);
}

void CreatorAccessGate::rebuild()
{
    // All three sources are watched on each pass, before any decision, so what the gate depends on
    // does not vary with the outcome.
    const SessionState session = watch(sessionStoreProvider);
    const std::optional<OVUser> cached = watch(ovCurrentUserProvider);
    const AsyncValue<MineProfile> profile = watch(mineViewModelProvider);
    m_access = decideCreatorAccess(session, cached, profile);
    switch (m_access) {
    case CreatorAccess::allowed:
        // The page stays in the stack when access is later withdrawn, so it returns with its state
        // intact. m_page is a QPointer and turns null if the page is destroyed, in which case the
        // factory runs again.
        if (!m_page) {
            // The factory must be callable and return a widget, as the result goes straight into
            // the stack, which puts it under this gate's ownership.
            m_page = m_makePage();
            m_stack->addWidget(m_page);
        }
        m_stack->setCurrentWidget(m_page);
        break;
    case CreatorAccess::waiting:
        m_stack->setCurrentWidget(m_waiting);
        break;
    case CreatorAccess::refused:
        m_stack->setCurrentWidget(m_notice);
        break;
    }
}

} // namespace orvat
