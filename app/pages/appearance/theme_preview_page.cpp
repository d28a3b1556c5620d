/*
 * Shows two real header widgets, filled with fixed sample data, under the theme being previewed.
 * The constructor fills the headers first and then passes each to sample(), which puts the header
 * in a theme scope and the scope in a SampleFrame that blocks input and rounds the corners.
 * leave() closes the page as a pushed page if it can and otherwise goes through the router.
 */
#include "theme_preview_page.h"

#include "app/components/appearance/decorative_accessible.h"
#include "app/components/appearance/membership_appearance_preview.h"
#include "app/components/appearance_editor/membership_editor_parts.h"
#include "app/components/mine/mine_detail_scaffold.h"
#include "app/components/navigation/pushed_page_route.h"
#include "app/constants/optimized_image_assets.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/routes/app_routes.h"
#include "app/models/appearance/membership_resource_name.h"
#include "app/models/creator/creator_detail.h"
#include "app/pages/creator/creator_profile_header.h"
#include "app/pages/public_profile/public_user_profile_header.h"
#include "framework/async/spawn.h"
#include "framework/routing/router.h"

#include <QFile>
#include <QLabel>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace orvat {

namespace {

// The sample goes through the model's own JSON parser, so its keys have to follow what fromJson()
// reads.
PublicUserProfile sampleProfile()
{
    return PublicUserProfile::fromJson(
        {{"id", 0},
         {"nickname", "小林"},
         {"bio", "散步、读书，记录日常里值得喜欢的小事。"},
         {"tags", Json::array({{{"code", "photo"}, {"name", "摄影"}},
                               {{"code", "hike"}, {"name", "徒步"}}})},
         {"relationship", {{"state", "none"}}},
         {"direct_chat", {{"can_start", true}, {"target", {{"im_user_id", "preview"}}}}},
         {"recent_posts",
          {{"items", Json::array()}, {"next_cursor", nullptr}, {"has_more", false}}}});
}

// The constructor uses only the summary part of this model.
CreatorDetail sampleCreator()
{
    return CreatorDetail::fromJson(
        {{"id", 0},
         {"user_id", 0},
         {"display_name", "林间来信"},
         {"intro", "用镜头记录山野，也分享城市里的日常。"},
         {"follower_count", 286},
         {"post_count", 24},
         {"like_count", 1208},
         {"main_interests", Json::array({{{"code", "photo"}, {"name", "摄影"}}})}});
}

// Keeps clicks off the sample under it; takes no focus.
class SampleShield final : public QWidget
{
public:
    explicit SampleShield(QWidget *parent)
        : QWidget(parent)
    {
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    // An overridden handler that does nothing leaves the event accepted, so the click ends here.
    // The QWidget default would ignore it and hand it on to the parent.
    void mousePressEvent(QMouseEvent *) override {}
    void mouseReleaseEvent(QMouseEvent *) override {}
    void mouseDoubleClickEvent(QMouseEvent *) override {}
    // Ignoring the wheel event passes it up the parents to the scroll area, so the page still
    // scrolls with the pointer over a sample.
    void wheelEvent(QWheelEvent *event) override { event->ignore(); }
};

// A sample clipped to a rounded rectangle, the shield over it.
class SampleFrame final : public QWidget
{
public:
    SampleFrame(QWidget *content, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_content(content)
        , m_shield(new SampleShield(this))
    {
        // The frame takes ownership of the content here. The shield was created earlier, in the
        // initialiser list, so the content is now stacked above it until resizeEvent() raises the
        // shield.
        m_content->setParent(this);
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, OrvatColors::pageBackground);
        setPalette(p);
    }

    bool hasHeightForWidth() const override { return true; }
    // The frame has no layout, so it has to answer for its content: the height for the given width
    // where the content supports that, else the height of its size hint.
    int heightForWidth(int width) const override
    {
        return m_content->hasHeightForWidth() ? m_content->heightForWidth(width)
                                              : m_content->sizeHint().height();
    }
    QSize sizeHint() const override { return {390, heightForWidth(390)}; }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        // Both children fill the whole frame and are placed by hand, as there is no layout to do
        // it.
        m_content->setGeometry(rect());
        m_shield->setGeometry(rect());
        m_shield->raise();
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 16, 16);
        // The mask cuts the frame and its children to corners of radius 16. It is built from the
        // current rectangle, so it has to be renewed on every resize.
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    }

private:
    QWidget *m_content;
    SampleShield *m_shield;
};

// Holds the router weakly and does nothing if it has gone by the time this runs.
QCoro::Task<> popRoute(QPointer<Router> router)
{
    if (!router)
        co_return;
    auto popping = router->pop();
    co_await std::move(popping);
}

// findChildren() searches the whole tree, but only as it stands at the time of the call, so the
// sample must be assembled first.
void takeNoFocus(QWidget *root)
{
    root->setFocusPolicy(Qt::NoFocus);
    for (QWidget *child : root->findChildren<QWidget *>())
        child->setFocusPolicy(Qt::NoFocus);
}

} // namespace

// The headers are created without a parent and get one when sample() wraps them.
ThemePreviewPage::ThemePreviewPage(const QString &themeId,
                                   std::optional<AppearanceResource> resource, QWidget *parent)
    : QWidget(parent)
    , m_themeId(themeId)
    , m_profile(new PublicUserProfileHeader(sampleProfile()))
    , m_creator(new CreatorProfileHeader)
    , m_back(membershipOutlinedButton(QStringLiteral("返回主题选择")))
{
    setObjectName(QStringLiteral("theme-preview-page"));
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 16, 16, 24);
    column->setSpacing(12);
    const QString name = membershipResourceName(themeId);
    column->addWidget(
        membershipLabel(QStringLiteral("预览：") + name + QStringLiteral(" · 尚未应用"), 15, 600,
                        OrvatColors::text));
    column->addWidget(membershipLabel(
        QStringLiteral("使用实际主页头部组件；人物、封面与数字均为示例。返回后点击应用才会保存。"),
        13, 400, OrvatColors::secondaryText));
    // The note appears for a theme other than "default" that has no usable resource. For example,
    // "default" without a resource shows no note, while another id without a resource does. When
    // there is no note, m_builtIn stays null.
    if (themeId != QLatin1String("default") && !(resource && resource->usable())) {
        m_builtIn = membershipLabel(QStringLiteral("正在预览内置素材；该主题暂未开放应用。"), 13,
                                    400, OrvatColors::destructive);
        column->addWidget(m_builtIn);
    }

    CreatorProfileHeaderContent content;
    content.summary = sampleCreator().summary;
    content.userId = 0;
    QFile cover(OptimizedImageAssets::resourcePath(
        QStringLiteral("assets/images/optimized/figma/home_banner.webp")));
    // A cover that cannot be opened is not an error: coverBytes is left unset and the header is
    // still shown.
    if (cover.open(QIODevice::ReadOnly))
        content.coverBytes = cover.readAll();
    // This comes before sample(), so that widgets the header makes for its content are there when
    // focus is taken away.
    m_creator->setContent(content);

    column->addWidget(sample(QStringLiteral("普通资料页 · 布局示例"), m_profile));
    column->addWidget(sample(QStringLiteral("创作者主页 · 布局示例"), m_creator));
    column->addWidget(membershipLabel(
        QStringLiteral("已有封面保留，不替换或删除。正文、按钮与内容区沿用原样式。"), 13, 400,
        OrvatColors::secondaryText));
    column->addWidget(m_back, 0, Qt::AlignHCenter);
    column->addStretch(1);
    connect(m_back, &QPushButton::clicked, this, &ThemePreviewPage::leave);

    auto *scroll = new QScrollArea;
    // Lets the body follow the width of the viewport, from which the frames work out their height.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(body);
    auto *scaffold = new MineDetailScaffold(QStringLiteral("主页预览"), scroll);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold);
}

QWidget *ThemePreviewPage::sample(const QString &title, QWidget *header)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(membershipLabel(title, 14, 600, OrvatColors::text));
    auto *scope = new MembershipAppearancePreview(m_themeId, header);
    // The list follows the order of the calls: the profile scope first, the creator scope second.
    m_scopes << scope;
    auto *frame = new SampleFrame(scope);
    frame->setObjectName(QStringLiteral("theme-preview-sample"));
    markAsPicture(frame, title);
    // Called once the scope and header are inside the frame, since it reaches only the frame's
    // descendants.
    takeNoFocus(frame);
    column->addWidget(frame);
    return box;
}

void ThemePreviewPage::leave()
{
    // A page that was pushed closes itself this way, and the router must not be asked to pop as
    // well.
    if (closePushedPage(this))
        return;
    Router *router = Router::of(this);
    if (!router)
        return;
    // With nothing to pop, going to the "mine" route keeps the back button from being a dead end.
    if (router->canPop())
        spawn(popRoute(QPointer<Router>(router)), QStringLiteral("membership.preview"));
    else
        router->go(AppRoutes::mine);
}

} // namespace orvat
