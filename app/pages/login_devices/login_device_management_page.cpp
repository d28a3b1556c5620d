/*
 * Builds the whole page once in its constructor out of small painted widgets that are private to
 * this code. The operating system's name is the one value read at run time, and it goes into the
 * row for the current device; the list of other devices is a fixed notice. Callers open the page
 * through the push function at the end, which returns a task in every case, even when there is no
 * widget to open it over.
 */
#include "login_device_management_page.h"

#include "app/components/common/text/orvat_text_label.h"
#include "app/components/mine/mine_detail_scaffold.h"
#include "app/components/mine/mine_section_card.h"
#include "app/components/mine/mine_setting_row.h"
#include "app/components/navigation/pushed_page_route.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QSysInfo>
#include <QVBoxLayout>

namespace orvat {

namespace {

// Shared by the dot and its label, so the two cannot drift apart in colour.
const QColor kOnline = OrvatColors::brand;

// A computer drawn in a rounded tile: screen, stand and base.
class ComputerTile : public QWidget
{
public:
    explicit ComputerTile(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("login-device-icon"));
        setFixedSize(40, 40);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The coordinates rely on the fixed size of 40 by 40. The screen spans x 10 to 30 and y 11
        // to 25, the stand drops from its lower edge to 29, and the base runs from 15 to 25, so
        // everything is centred on x = 20.
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(OrvatColors::brandTint);
        p.drawRoundedRect(QRectF(rect()), 10, 10);
        // From here the pen draws outlines without a fill. At a width of 1.8 the base at y 29.5
        // covers about 28.6 to 30.4 and so meets the stand, which ends at 29.
        QPen pen(OrvatColors::brand, 1.8);
        pen.setJoinStyle(Qt::RoundJoin);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(10, 11, 20, 14), 2, 2);
        p.drawLine(QPointF(20, 25), QPointF(20, 29));
        p.drawLine(QPointF(15, 29.5), QPointF(25, 29.5));
    }
};

// The green dot and "在线" at the row's end.
class OnlineMark : public QWidget
{
public:
    explicit OnlineMark(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("login-device-online"));
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        auto *dot = new QWidget(this);
        dot->setFixedSize(8, 8);
        // Lets clicks on the dot fall through to the widget beneath it.
        dot->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The dot is a plain QWidget, and this object paints it through the filter below, which
        // saves a class of its own.
        dot->installEventFilter(this);
        m_dot = dot;
        auto *label = orvatTextLabel(QStringLiteral("在线"),
                                     OrvatTextStyles::bodyMedium.withWeight(500).withColor(kOnline),
                                     this);
        layout->addWidget(dot, 0, Qt::AlignVCenter);
        layout->addWidget(label, 0, Qt::AlignVCenter);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Drawing on another widget works here because the filter runs while that widget's paint
        // event is being delivered. Returning true ends the event, so the dot's own handler does
        // not run afterwards.
        if (watched == m_dot && event->type() == QEvent::Paint) {
            QPainter p(m_dot);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(kOnline);
            p.drawEllipse(QRectF(m_dot->rect()));
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    QWidget *m_dot = nullptr;
};

QLabel *sectionLabel(const QString &text, QWidget *parent)
{
    auto *label = orvatTextLabel(text, OrvatTextStyles::bodySmall.withWeight(600), parent);
    label->setContentsMargins(4, 0, 4, 0);
    return label;
}

// A plain box in the page's colour with a rounded edge, for the empty notice.
class EmptyBox : public QWidget
{
public:
    explicit EmptyBox(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("login-device-empty"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 20, 16, 20);
        auto *label = orvatTextLabel(QStringLiteral("暂无其他登录设备"),
                                     OrvatTextStyles::bodyMedium.withColor(OrvatColors::secondaryText),
                                     this);
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(OrvatColors::outline, 1));
        p.setBrush(OrvatColors::surface);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
};

// A task that has nothing to wait for, for callers that must return one without being coroutines
// themselves.
QCoro::Task<> nothing()
{
    co_return;
}

} // namespace

QString LoginDeviceManagementPage::currentDeviceLine()
{
    QString system = QSysInfo::prettyProductName().trimmed();
    // A name made up of spaces is empty after trimming and takes the fallback too, so the line
    // does not start with the separator.
    if (system.isEmpty())
        system = QStringLiteral("Linux");
    return system + QStringLiteral(" · 当前在线");
}

LoginDeviceManagementPage::LoginDeviceManagementPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("login_device_management_page"));

    MineSettingRowOptions options;
    options.subtitle = currentDeviceLine();
    options.leading = new ComputerTile;
    options.trailing = new OnlineMark;
    options.showChevron = false;
    options.minHeight = 64;
    // The row is kept in a member as well as placed in the card, because currentDeviceRow hands it
    // out.
    m_current = new MineSettingRow(QStringLiteral("当前电脑"), options);
    m_current->setObjectName(QStringLiteral("login-device-current"));

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("login-device-page-background"));
    // A plain QWidget does not paint its palette's window colour unless this is set.
    content->setAutoFillBackground(true);
    QPalette palette = content->palette();
    palette.setColor(QPalette::Window, OrvatColors::pageBackground);
    content->setPalette(palette);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 0);
    column->setSpacing(8);
    column->addWidget(sectionLabel(QStringLiteral("当前设备"), content));
    MineSectionCardStyle style;
    style.padding = QMargins(0, 4, 0, 4);
    column->addWidget(new MineSectionCard({m_current}, style));
    column->addSpacing(12);
    column->addWidget(sectionLabel(QStringLiteral("其他登录设备"), content));
    column->addWidget(new EmptyBox);
    column->addStretch(1);
    // Stands in for the column's bottom margin, which is 0. It follows the stretch, so it stays at
    // the lower end of the page however tall the window is.
    auto *safeArea = new QWidget;
    safeArea->setObjectName(QStringLiteral("login-device-bottom-safe-area"));
    safeArea->setFixedHeight(16);
    column->addWidget(safeArea);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("login-device-scroll"));
    // Lets the content grow with the viewport. Otherwise it would keep its own preferred size, and
    // the stretch above would have no room to fill.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new MineDetailScaffold(QStringLiteral("登录设备管理"), scroll));
}

QCoro::Task<> pushLoginDeviceManagementPage(QWidget *context)
{
    // Without a widget to open over, no page is created and the caller gets a task that is already
    // finished.
    if (!context)
        return nothing();
    return pushPageOver(context, new LoginDeviceManagementPage);
}

} // namespace orvat
