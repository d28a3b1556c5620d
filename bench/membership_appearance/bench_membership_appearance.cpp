// Figures of the profile decorations, offscreen:
//
// 1 000 framed avatars of 50 users (each user 20 times) in one scrolled
// column, signed in as another user; the column is scrolled top to bottom
// and painted at every step. Figures: the projection reads made (one per
// user and validity window: 50) and the worst step.
//
// Then one avatar of 48 px painted 2 000 times with its frame (the scaled
// frame cached) and 2 000 times without: the framed paint's cost as a ratio
// of the plain one, at scale 1 and 2.
#include "app/api/appearance/membership_public_projection_repository.h"
#include "app/components/appearance/membership_decorations.h"
#include "app/components/appearance/membership_framed_avatar.h"
#include "app/session/session_store.h"
#include "bench_figures.h"
#include "framework/widgets/provider_scope.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cstdio>

using namespace orvat;
using namespace orvat::bench;
using namespace std::chrono_literals;

namespace {

constexpr int kAvatars = 1000;
constexpr int kUsers = 50;
constexpr int kSide = 48;

class CountingProjections final : public MembershipPublicProjectionRepository
{
public:
    int reads = 0;
    QCoro::Task<MembershipPublicProjection> fetch(qint64 userId) override
    {
        ++reads;
        MembershipPublicProjection projection;
        projection.frameId = QStringLiteral("member_frame_0%1").arg(userId % 6 + 1);
        projection.badgeVisible = true;
        projection.lifetime = 10min;
        co_return projection;
    }
};

// A round plain avatar, as the app's lists draw one.
class PlainAvatar final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x8F, 0xB8, 0xA5));
        painter.drawEllipse(rect());
    }
};

double paintCost(QWidget &host, qreal ratio, int times)
{
    QImage image(host.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    host.render(&image); // warm: the scaled frame goes into the cache
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < times; ++i)
        host.render(&image);
    return double(timer.nsecsElapsed()) / times / 1000.0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    auto projections = std::make_shared<CountingProjections>();
    ProviderContainer container({
        initialAuthTokensProvider.overrideWithValue(std::optional<AuthTokenSnapshot>(
            AuthTokenSnapshot{QStringLiteral("a"), QStringLiteral("r"),
                              QStringLiteral("entry_home"), QStringLiteral("9999")})),
        membershipPublicProjectionRepositoryProvider.overrideWith([projections](Ref &) {
            return std::static_pointer_cast<MembershipPublicProjectionRepository>(projections);
        }),
    });

    // The list.
    ProviderScope scope(container);
    auto *scroll = new QScrollArea;
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(40, 40, 40, 40);
    layout->setSpacing(40);
    for (int i = 0; i < kAvatars; ++i)
        layout->addWidget(new MembershipAvatarDecoration(i % kUsers + 1, kSide, new PlainAvatar));
    scroll->setWidget(column);
    scope.setChild(scroll);
    scope.resize(420, 760);
    scope.show();
    runUntil([&] { return projections->reads >= kUsers; }, 10s);
    std::vector<double> steps;
    QScrollBar *bar = scroll->verticalScrollBar();
    for (int value = 0; value <= bar->maximum(); value += 600) {
        const double start = nowMs();
        bar->setValue(value);
        QImage frame(scroll->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        scroll->viewport()->render(&frame);
        QCoreApplication::processEvents();
        steps.push_back(nowMs() - start);
    }
    // At most one read per user: the target is just above 50.
    report("projection reads for 1 000 avatars of 50 users", projections->reads, kUsers + 0.5,
           "reads");
    reportSeries("scroll step (place + paint), ms", steps, 16);

    // One avatar, framed and plain.
    for (const qreal ratio : {1.0, 2.0}) {
        QWidget framedHost;
        framedHost.resize(kSide * 3, kSide * 3);
        auto *framed = new MembershipFramedAvatar(kSide, new PlainAvatar, nullptr, &framedHost);
        framed->move(kSide, kSide);
        framed->setFrameId(QStringLiteral("member_frame_03"));
        QWidget plainHost;
        plainHost.resize(kSide * 3, kSide * 3);
        auto *plain = new PlainAvatar(&plainHost);
        plain->setGeometry(kSide, kSide, kSide, kSide);
        framedHost.show();
        plainHost.show();
        QCoreApplication::processEvents();
        const double framedUs = paintCost(framedHost, ratio, 2000);
        const double plainUs = paintCost(plainHost, ratio, 2000);
        std::printf("scale %.0f: framed %.1f us, plain %.1f us\n", ratio, framedUs, plainUs);
        report(ratio == 1.0 ? "framed / plain paint, scale 1" : "framed / plain paint, scale 2",
               framedUs / plainUs, 0, "x");
    }
    return projections->reads == kUsers ? 0 : 1;
}
