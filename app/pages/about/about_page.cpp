/*
 * Builds the about page once in the constructor and afterwards changes only the version row.
 * rebuild() watches the installed version and writes loading, failure or version text into that
 * row; versionText() reads it back from there, and the licence page is given the same text. Taps
 * on the other rows start coroutines through spawn(), which hold the page by QPointer because it
 * may be gone before they finish.
 */
#include "about_page.h"

#include "app/components/common/image/sorvane_logo.h"
#include "app/components/common/image/sorvane_wordmark.h"
#include "app/components/common/layout/centred_column_scroll.h"
#include "app/components/common/text/orvat_text_label.h"
#include "app/components/diagnostics/environment_diagnostic_trigger.h"
#include "app/components/mine/mine_card_divider.h"
#include "app/components/mine/mine_detail_scaffold.h"
#include "app/components/mine/mine_section_card.h"
#include "app/components/mine/mine_setting_row.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/components/navigation/pushed_page_route.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_layout.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/routes/app_routes.h"
#include "app/models/legal/legal_document_type.h"
#include "framework/async/spawn.h"
#include "installed_app_version.h"
#include "open_source_licences_page.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <functional>

namespace orvat {

namespace {

constexpr int kContentMaxWidth = OrvatLayout::contentColumnWidth;
constexpr int kLogoSide = 72;
constexpr int kWordmarkWidth = 110;
constexpr QColor kFeatureDot{0x1E, 0x5E, 0x44};

// The parameters are taken by value so that they live in the coroutine's frame: open() receives
// its location by reference, and that may end before this task does. The read scope travels to the
// route as its extra value.
QCoro::Task<> pushTo(QPointer<QWidget> context, QString location, LegalDocumentReadScope scope)
{
    std::any extra = scope;
    auto pushing = GuardedNavigation::pushGuarded(context, location, std::move(extra));
    co_await std::move(pushing);
}

QCoro::Task<std::any> licencesShown(QPointer<QWidget> context, QString version)
{
    // The page may have been destroyed between the tap and the moment the guard runs this action;
    // then nothing is opened and the result is empty.
    if (!context)
        co_return std::any();
    auto *page = new OpenSourceLicencesPage(QStringLiteral("Sorvane"), version);
    co_await pushPageOver(context, page);
    co_return std::any();
}

// Guarded like every other entry: a double tap opens one page.
QCoro::Task<> showLicences(QPointer<QWidget> context, QString version)
{
    // bind stores its own copies of the context and the version, so the action does not depend on
    // this function's arguments.
    GuardedNavigation::Action action = std::bind(licencesShown, context, version);
    co_await GuardedNavigation::runGuardedNavigation(context, std::move(action));
}

// The logo with its corners rounded off.
class RoundedLogo : public QWidget
{
public:
    RoundedLogo()
    {
        // The size has to be fixed first, because rect() below gives both the logo's geometry and
        // the outline of the mask.
        setFixedSize(kLogoSide, kLogoSide);
        auto *logo = new SorvaneLogo(this);
        logo->setGeometry(rect());
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 18, 18);
        // A widget mask works in whole pixels, so the curved outline is flattened to a polygon
        // with integer points before it becomes a region.
        logo->setMask(QRegion(shape.toFillPolygon().toPolygon()));
        setAccessibleName(QStringLiteral("Sorvane"));
    }
};

class FeatureDot : public QWidget
{
public:
    FeatureDot() { setFixedSize(8, 8); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Without a pen the ellipse is only filled, and no outline is added around the 8 pixel
        // circle.
        painter.setPen(Qt::NoPen);
        painter.setBrush(kFeatureDot);
        painter.drawEllipse(QRectF(rect()));
    }
};

// Builds one entry of the features card, a dot beside a title and its description. The returned
// row has no parent yet; the caller has to place it.
QWidget *feature(const QString &title, const QString &description)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto *dotBox = new QVBoxLayout;
    // The 7 pixels above the 8 pixel dot put its centre 11 pixels down, beside the title. The
    // stretch below holds it there when a wrapped description makes the row taller.
    dotBox->setContentsMargins(0, 7, 0, 0);
    dotBox->addWidget(new FeatureDot);
    dotBox->addStretch(1);
    layout->addLayout(dotBox);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(orvatTextLabel(title, OrvatTextStyle{14, 600, OrvatColors::text}));
    texts->addWidget(orvatTextLabel(description, OrvatTextStyles::bodySmall));
    // The texts take the width that the dot leaves over.
    layout->addLayout(texts, 1);
    return row;
}

QWidget *featuresCard()
{
    auto *heading =
        orvatTextLabel(QStringLiteral("认识 Sorvane"), OrvatTextStyle{16, 700, OrvatColors::text});
    auto *intro = orvatTextLabel(
        QStringLiteral("发现创作者，分享生活，在兴趣社区交流，与志同道合的人保持联系。"),
        OrvatTextStyles::bodyMedium);
    auto *card =
        new MineSectionCard({heading, intro,
                             feature(QStringLiteral("发现创作者"),
                                     QStringLiteral("浏览作品与动态，关注你感兴趣的创作者。")),
                             feature(QStringLiteral("分享与交流"),
                                     QStringLiteral("记录生活，在兴趣社区分享内容、参与讨论。")),
                             feature(QStringLiteral("好友与群聊"),
                                     QStringLiteral("与好友聊天，在群聊中延续共同话题。"))});
    card->setObjectName(QStringLiteral("about-features-card"));
    // The spacing is changed only if the card's layout really is a vertical box; otherwise the
    // card keeps its own.
    if (auto *column = qobject_cast<QVBoxLayout *>(card->layout()))
        column->setSpacing(10);
    return card;
}

} // namespace

// Builds the page from top to bottom: brand, features card, settings list, footer. rebuild() uses
// m_versionRow and m_trigger without a null check, so both must be set here.
AboutPage::AboutPage(QWidget *parent)
    : ConsumerWidget(parent)
{
    setObjectName(QStringLiteral("about-page"));
    auto *content = new QWidget;
    content->setMaximumWidth(kContentMaxWidth);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 24, 16, 16);
    column->setSpacing(0);

    column->addWidget(new RoundedLogo, 0, Qt::AlignHCenter);
    column->addSpacing(10);
    column->addWidget(new SorvaneWordmark(kWordmarkWidth), 0, Qt::AlignHCenter);
    column->addSpacing(10);
    auto *slogan =
        orvatTextLabel(QStringLiteral("发现有趣的人，连接共同的热爱"), OrvatTextStyles::bodySmall);
    slogan->setAlignment(Qt::AlignHCenter);
    column->addWidget(slogan);
    column->addSpacing(20);
    column->addWidget(featuresCard());
    column->addSpacing(16);

    // Makes a tappable row. The titles hold Chinese text and need decoding as UTF-8, while the
    // object names are plain ASCII. Inside the constructor this local name hides the member
    // function row().
    const auto row = [this](const char *title, const char *key, std::function<void()> onTap) {
        MineSettingRowOptions options;
        options.onTap = std::move(onTap);
        auto *r = new MineSettingRow(QString::fromUtf8(title), std::move(options));
        r->setObjectName(QString::fromLatin1(key));
        return r;
    };
    MineSettingRow *userPolicy = row("用户协议", "about-user-policy-row-background",
                                     [this] { open(AppRoutes::userPolicy); });
    MineSettingRow *privacy = row("隐私协议", "about-privacy-agreement-row-background",
                                  [this] { open(AppRoutes::privacyAgreement); });
    MineSettingRow *licences =
        row("开源许可", "about-licenses-row-background", [this] { openLicences(); });
    MineSettingRowOptions versionOptions;
    // The row starts with the loading text, so versionText() has a sensible answer even before the
    // first rebuild().
    versionOptions.value = loadingText();
    m_versionRow = new MineSettingRow(QStringLiteral("当前版本"), std::move(versionOptions));
    m_versionRow->setObjectName(QStringLiteral("about-version-row-background"));
    // The trigger is made around the finished row, and it is the trigger, not the row, that goes
    // into the list below. Adding the row itself would leave the trigger out of the page.
    m_trigger = new EnvironmentDiagnosticTrigger(m_versionRow);
    MineSectionCardStyle listStyle;
    listStyle.padding = QMargins();
    auto *list = new MineSectionCard({userPolicy, new MineCardDivider, privacy, new MineCardDivider,
                                      licences, new MineCardDivider, m_trigger},
                                     listStyle);
    list->setObjectName(QStringLiteral("about-settings-card"));
    column->addWidget(list);
    // The stretch takes up spare height and pushes the footer to the bottom of a tall window; the
    // fixed 24 pixels keep a gap when there is no height to spare.
    column->addStretch(1);
    column->addSpacing(24);
    auto *footer =
        orvatTextLabel(QStringLiteral("Sorvane · 让热爱被看见"), OrvatTextStyles::labelSmall);
    footer->setObjectName(QStringLiteral("about-footer"));
    footer->setAlignment(Qt::AlignHCenter);
    footer->setWordWrap(false);
    column->addWidget(footer);

    QScrollArea *scroll = centredColumnScroll(content, QStringLiteral("about-scroll"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new MineDetailScaffold(QStringLiteral("关于我们"), scroll));
}

QString AboutPage::versionText() const
{
    return m_versionRow->value();
}

// Searches the whole widget tree below the page for an exact title, such as "当前版本", and returns
// the first match, or nullptr if there is none. The version row is found too, although it sits
// inside the trigger.
MineSettingRow *AboutPage::row(const QString &title) const
{
    for (MineSettingRow *r : findChildren<MineSettingRow *>()) {
        if (r->title() == title)
            return r;
    }
    return nullptr;
}

void AboutPage::rebuild()
{
    const AsyncValue<QString> version = watch(installedAppVersionProvider);
    QString text = loadingText();
    // The value is tested before the error, so a state that has both still shows the version. With
    // neither, the loading text set above remains.
    if (version.hasValue())
        text = version.value();
    else if (version.hasError())
        text = unavailableText();
    // This also decides what versionText() returns and so what openLicences() passes on.
    m_versionRow->setValue(text);
    // Read out as it shows now.
    m_trigger->setAccessibleName(QStringLiteral("当前版本 ") + text);
}

// Starts the navigation without waiting for it. The agreements are opened in their latest wording,
// and the string names the origin of the task for spawn().
void AboutPage::open(const QString &location)
{
    spawn(pushTo(QPointer<QWidget>(this), location, LegalDocumentReadScope::latest),
          QStringLiteral("mine.about"));
}

// The version text is taken at the moment of the call, and the licence page receives it as a plain
// string that does not follow later changes of the row.
void AboutPage::openLicences()
{
    // The licence page names the version as the row does, the failure text too.
    spawn(showLicences(QPointer<QWidget>(this), versionText()), QStringLiteral("mine.about"));
}

} // namespace orvat
