/*
 * Lets the user choose when chat reminders are held back and returns the choice as a coroutine
 * result. showQuietHoursSheet() opens the sheet through the navigation guard; the sheet then edits
 * its own mode, start and end, and refresh() brings the controls in line with them after a change.
 * Times come from a picker dialog that runs in a spawned coroutine, during which m_pickerOpen
 * blocks a second picker and the confirm button. Confirming closes the overlay with a
 * QuietHoursSelection, cancelling closes it without one.
 */
#include "quiet_hours_sheet.h"

#include "app/components/common/overlay/orvat_bottom_sheet.h"
#include "app/components/common/overlay/orvat_dialog.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/pickers/orvat_time_picker.h"
#include "app/components/common/text/orvat_label.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "app/core/widgets/accessible_button.h"
#include "framework/async/spawn.h"
#include "framework/routing/pending_result.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <functional>

namespace orvat {

namespace {

constexpr int kSide = 20;
constexpr int kOptionPadding = 12;
constexpr int kRadio = 20;
constexpr int kSheetWidth = 400;

QLabel *textLabel(const QString &text, int size, int weight, const QColor &color)
{
    auto *label = new OrvatLabel(text);
    label->setWordWrap(true);
    label->setFont(orvatFont(size, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

QString timeLabel(const char *side, int minute)
{
    // The word arrives as UTF-8 bytes, so it has to be decoded as such before the formatted time
    // is appended.
    return QString::fromUtf8(side) + QLatin1Char(' ') + PushPreference::formatMinute(minute);
}

} // namespace

// A mode of the sheet: a rounded row with a radio mark, the title and its
// subtitle. The sheet decides the choice; a tap only asks for it.
class QuietModeOption : public QAbstractButton
{
public:
    QuietModeOption(const QString &title, const QString &subtitle, std::function<void()> onTap)
        : m_subtitle(subtitle)
    {
        setText(title);
        setCheckable(true);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAccessibleName(title);
        setAccessibleDescription(subtitle);
        setAccessibleButtonRole(this, QAccessible::RadioButton);
        connect(this, &QAbstractButton::clicked, this, std::move(onTap));
    }

    QSize sizeHint() const override
    {
        // Padding, both text lines and a gap of 2 add up: lines of 20 and 17 pixels give 24 + 20 +
        // 2 + 17 = 63. Smaller fonts stop at 56.
        const int height = kOptionPadding * 2 + QFontMetrics(titleFont()).height() + 2 +
                           QFontMetrics(subtitleFont()).height();
        return {kSheetWidth - 2 * kSide, qMax(height, 56)};
    }

protected:
    // A checkable button would toggle itself on a click. With this step empty, only setChecked()
    // from refresh() changes the mark, so tapping the chosen mode again does not clear it.
    void nextCheckState() override {}

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The inset of half a pixel centres the 1-pixel border on whole pixels, which keeps it
        // sharp and inside the widget.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const bool chosen = isChecked();
        painter.setPen(QPen(chosen ? OrvatColors::brand : OrvatColors::outline, 1));
        painter.setBrush(chosen ? OrvatColors::brandTint
                                : (isDown() ? OrvatColors::pageBackground : OrvatColors::surface));
        painter.drawRoundedRect(box, 12, 12);
        if (hasFocus()) {
            painter.setPen(QPen(OrvatColors::brand, 2));
            painter.setBrush(Qt::NoBrush);
            // The focus ring lies one pixel further in, so its radius drops from 12 to 11 to
            // follow the outer corner.
            painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 11, 11);
        }

        const QColor mark = chosen ? OrvatColors::brand : OrvatColors::secondaryText;
        const QRectF radio(kOptionPadding, (height() - kRadio) / 2.0, kRadio, kRadio);
        painter.setPen(QPen(mark, 1.8));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(radio.adjusted(1, 1, -1, -1));
        if (chosen) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(mark);
            // Insetting the 20-pixel mark by 5 on each side leaves a dot of 10 inside the ring.
            painter.drawEllipse(radio.adjusted(5, 5, -5, -5));
        }

        // The text starts at 12 + 20 + 12 = 44. In a row 360 wide that leaves 360 - 44 - 12 = 304
        // pixels, and longer texts are elided.
        const int textLeft = kOptionPadding + kRadio + 12;
        const int textWidth = width() - textLeft - kOptionPadding;
        const QFontMetrics titleMetrics(titleFont());
        const QFontMetrics subtitleMetrics(subtitleFont());
        const int block = titleMetrics.height() + 2 + subtitleMetrics.height();
        int y = (height() - block) / 2;
        painter.setFont(titleFont());
        painter.setPen(OrvatColors::text);
        painter.drawText(QRect(textLeft, y, textWidth, titleMetrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         titleMetrics.elidedText(text(), Qt::ElideRight, textWidth));
        y += titleMetrics.height() + 2;
        painter.setFont(subtitleFont());
        painter.setPen(OrvatColors::secondaryText);
        painter.drawText(QRect(textLeft, y, textWidth, subtitleMetrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         subtitleMetrics.elidedText(m_subtitle, Qt::ElideRight, textWidth));
    }

private:
    static QFont titleFont() { return orvatFont(15, 600); }
    static QFont subtitleFont() { return orvatFont(13); }

    QString m_subtitle;
};

// Quiet hours that are off open with all day selected, because the sheet then offers no option for
// turning them off; m_offered records that. Missing times fall back to the defaults in any mode,
// so the time buttons have values to show as soon as the user switches to the schedule.
QuietHoursSheet::QuietHoursSheet(const PushPreference &current, QWidget *parent)
    : QWidget(parent)
    , m_mode(current.quietMode == PushQuietMode::disabled ? PushQuietMode::allDay
                                                           : current.quietMode)
    , m_start(current.quietStartMinute.value_or(defaultStartMinute))
    , m_end(current.quietEndMinute.value_or(defaultEndMinute))
    , m_offered(current.quietMode != PushQuietMode::disabled)
{
    setObjectName(QStringLiteral("notification-quiet-hours-sheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kSide, 20, kSide, 20);
    column->setSpacing(12);

    QLabel *title = textLabel(QStringLiteral("免打扰时段"), 17, 700, OrvatColors::text);
    title->setAlignment(Qt::AlignHCenter);
    title->setObjectName(QStringLiteral("notification-quiet-hours-sheet-title"));
    column->addWidget(title);

    m_allDay = new QuietModeOption(QStringLiteral("全天"), QStringLiteral("全天不发送聊天离线提醒"),
                                   [this] { selectMode(PushQuietMode::allDay); });
    m_allDay->setObjectName(QStringLiteral("notification-quiet-mode-allDay"));
    column->addWidget(m_allDay);
    m_scheduled =
        new QuietModeOption(QStringLiteral("自定义时段"), QStringLiteral("每天按固定时间重复"),
                            [this] { selectMode(PushQuietMode::scheduled); });
    m_scheduled->setObjectName(QStringLiteral("notification-quiet-mode-scheduled"));
    column->addWidget(m_scheduled);

    // The time buttons and the hint share one container so that refresh() can show or hide them
    // together.
    m_times = new QWidget;
    auto *times = new QVBoxLayout(m_times);
    times->setContentsMargins(0, 0, 0, 0);
    times->setSpacing(8);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_startButton = new QPushButton;
    m_startButton->setObjectName(QStringLiteral("notification-quiet-start-button"));
    m_endButton = new QPushButton;
    m_endButton->setObjectName(QStringLiteral("notification-quiet-end-button"));
    for (QPushButton *button : {m_startButton, m_endButton}) {
        OrvatTheme::applyButtonVariant(button, OrvatButtonVariant::Outlined);
        button->setMinimumHeight(44);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    connect(m_startButton, &QPushButton::clicked, this, [this] { pickTime(true); });
    connect(m_endButton, &QPushButton::clicked, this, [this] { pickTime(false); });
    QLabel *to = textLabel(QStringLiteral("至"), 14, 400, OrvatColors::secondaryText);
    to->setWordWrap(false);
    buttons->addWidget(m_startButton, 1);
    buttons->addWidget(to);
    buttons->addWidget(m_endButton, 1);
    times->addLayout(buttons);
    QLabel *hint = textLabel(QStringLiteral("结束时间早于开始时间时，表示跨天，例如 23:00–08:00。"),
                             12, 400, OrvatColors::secondaryText);
    hint->setObjectName(QStringLiteral("notification-quiet-hours-hint"));
    times->addWidget(hint);
    column->addWidget(m_times);

    // The option for turning quiet hours off exists only when they were on at opening. refresh()
    // therefore tests m_disabled before using it.
    if (m_offered) {
        m_disabled =
            new QuietModeOption(QStringLiteral("关闭免打扰"), QStringLiteral("恢复聊天离线提醒"),
                                [this] { selectMode(PushQuietMode::disabled); });
        m_disabled->setObjectName(QStringLiteral("notification-quiet-mode-disabled"));
        column->addWidget(m_disabled);
    }

    auto *actions = new QHBoxLayout;
    actions->setSpacing(12);
    m_cancel = new QPushButton(QStringLiteral("取消"));
    m_cancel->setObjectName(QStringLiteral("notification-quiet-hours-cancel"));
    OrvatTheme::applyButtonVariant(m_cancel, OrvatButtonVariant::Outlined);
    m_confirm = new QPushButton(QStringLiteral("确认"));
    m_confirm->setObjectName(QStringLiteral("notification-quiet-hours-confirm"));
    OrvatTheme::applyButtonVariant(m_confirm, OrvatButtonVariant::Filled);
    for (QPushButton *button : {m_cancel, m_confirm}) {
        button->setMinimumHeight(44);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        actions->addWidget(button);
    }
    // Cancelling passes no selection, so the edits made in the sheet are dropped.
    connect(m_cancel, &QPushButton::clicked, this, [this] { popOverlay(this); });
    connect(m_confirm, &QPushButton::clicked, this, [this] { confirm(); });
    column->addSpacing(4);
    column->addLayout(actions);
    // Has to come after the controls are built, since refresh() uses the options, the time buttons
    // and their container.
    refresh();
}

QAbstractButton *QuietHoursSheet::option(PushQuietMode mode) const
{
    switch (mode) {
    case PushQuietMode::allDay:
        return m_allDay;
    case PushQuietMode::scheduled:
        return m_scheduled;
    case PushQuietMode::disabled:
        return m_disabled;
    }
    return nullptr;
}

void QuietHoursSheet::selectMode(PushQuietMode mode)
{
    // Refuses a mode the sheet does not offer, which would leave no option marked.
    if (mode == PushQuietMode::disabled && !m_offered)
        return;
    m_mode = mode;
    refresh();
}

void QuietHoursSheet::pickTime(bool start)
{
    if (m_pickerOpen || m_mode != PushQuietMode::scheduled)
        return;
    // The coroutine can outlive this call, so it receives a guarded pointer and not `this`.
    spawn(runPicker(QPointer<QuietHoursSheet>(this), start),
          QStringLiteral("notification.quiet_hours.picker"));
}

// `self` is taken by value: the coroutine keeps its own QPointer, which becomes null if the sheet
// is destroyed while the dialog is open.
QCoro::Task<> QuietHoursSheet::runPicker(QPointer<QuietHoursSheet> self, bool start)
{
    // pickTime() has tested the flag already, but it is set only here, so it is tested once more
    // directly before that.
    if (!self || self->m_pickerOpen)
        co_return;
    self->m_pickerOpen = true;
    const int minute = start ? self->m_start : self->m_end;
    // Times are minutes since midnight: 1385 gives 1385 / 60 = 23 and 1385 % 60 = 5, so 23:05. The
    // value must lie in 0 to 1439 for a valid QTime.
    auto *picker = new OrvatTimePickerDialog(QTime(minute / 60, minute % 60));
    // The kit's picker has one caption; it says which end is being picked.
    const QString help = start ? QStringLiteral("选择开始时间") : QStringLiteral("选择结束时间");
    // The caption is found by its text. If no label matches, nothing is replaced and only the
    // accessible name tells start from end.
    for (QLabel *label : picker->findChildren<QLabel *>()) {
        if (label->text() == QStringLiteral("选择时间"))
            label->setText(help);
    }
    picker->setAccessibleName(help);
    const std::any chosen = co_await showOrvatDialog(self.data(), picker);
    // The sheet may have gone during the wait, so this test must come before any member is
    // touched.
    if (!self)
        co_return;
    // Cleared before the return below, so that a dismissed picker does not leave the time buttons
    // and confirm blocked.
    self->m_pickerOpen = false;
    const std::optional<QTime> time = resultAs<QTime>(chosen);
    OrvatOverlaySurface *surface = self->surface();
    // Without a valid time, or once the sheet is closing, the old value stays. Otherwise the pick
    // is turned back into minutes: 22:30 becomes 22 * 60 + 30 = 1350.
    if (!time || !time->isValid() || !surface || surface->isClosing())
        co_return;
    (start ? self->m_start : self->m_end) = time->hour() * 60 + time->minute();
    self->refresh();
}

OrvatOverlaySurface *QuietHoursSheet::surface() const
{
    // Searches the ancestors for the nearest overlay surface; the result is null while the sheet
    // is not inside one.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *found = qobject_cast<OrvatOverlaySurface *>(w))
            return found;
    }
    return nullptr;
}

bool QuietHoursSheet::isTopEntry() const
{
    const OrvatOverlaySurface *found = surface();
    return found && found->isCurrent();
}

void QuietHoursSheet::confirm()
{
    // A click is ignored while a picker is open or when the sheet's surface is missing or not the
    // current one.
    if (m_pickerOpen || !isTopEntry())
        return;
    // An end before the start means the next day, so 1380 to 480 is accepted as 23:00 to 08:00.
    // Equal times could mean nothing or a whole day, so they are refused and the sheet stays open.
    if (m_mode == PushQuietMode::scheduled && m_start == m_end) {
        OrvatToast::show(this, QStringLiteral("开始时间不能等于结束时间；全天请直接选择“全天”"),
                         OrvatToastType::Warning);
        return;
    }
    QuietHoursSelection selection{m_mode, std::nullopt, std::nullopt};
    // Minutes are handed over for a schedule only; for the other modes both stay empty, even if
    // the user picked times before switching.
    if (m_mode == PushQuietMode::scheduled) {
        selection.startMinute = m_start;
        selection.endMinute = m_end;
    }
    popOverlay(this, selection);
}

void QuietHoursSheet::refresh()
{
    m_allDay->setChecked(m_mode == PushQuietMode::allDay);
    m_scheduled->setChecked(m_mode == PushQuietMode::scheduled);
    if (m_disabled)
        m_disabled->setChecked(m_mode == PushQuietMode::disabled);
    m_times->setVisible(m_mode == PushQuietMode::scheduled);
    m_startButton->setText(timeLabel("开始", m_start));
    m_endButton->setText(timeLabel("结束", m_end));
    // The accessible names repeat the captions and have to follow them each time the minutes
    // change.
    m_startButton->setAccessibleName(m_startButton->text());
    m_endButton->setAccessibleName(m_endButton->text());
    updateGeometry();
    // The sheet grows or shrinks with the time row.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        // Each ancestor up to and including the surface is told that its size hint is out of date;
        // otherwise the overlay could keep the height it had before the time row appeared or went
        // away.
        w->updateGeometry();
        if (qobject_cast<OrvatOverlaySurface *>(w))
            break;
    }
}

int QuietHoursSheet::heightForWidth(int width) const
{
    // The labels wrap, so the height depends on the width; the layout's total includes its
    // margins.
    return layout()->totalHeightForWidth(width);
}

QSize QuietHoursSheet::sizeHint() const
{
    return {kSheetWidth, heightForWidth(kSheetWidth)};
}

namespace {

// Both arguments are taken by value, because a reference could dangle once the coroutine is
// suspended. The sheet is created only after the context test, so an early return leaves no widget
// behind.
QCoro::Task<std::any> openSheet(QPointer<QWidget> context, PushPreference current)
{
    if (!context)
        co_return std::any();
    auto *sheet = new OrvatBottomSheet(new QuietHoursSheet(current));
    sheet->setObjectName(QStringLiteral("notification-quiet-hours"));
    sheet->setMaxHeightFraction(0.9);
    co_return co_await showOrvatBottomSheet(context, sheet);
}

} // namespace

// Gives an empty optional when the context is gone, when the guard returns no result and when the
// sheet closes without a selection. Callers cannot tell these apart and should treat them all as
// no change.
QCoro::Task<std::optional<QuietHoursSelection>> showQuietHoursSheet(QPointer<QWidget> context,
                                                                   PushPreference current)
{
    if (!context)
        co_return std::nullopt;
    // The bound callable holds its own copy of the context and the moved preference, so it does
    // not depend on this function's parameters when the guard runs it. An outer optional without a
    // value means there is no modal result to unpack.
    const std::optional<std::any> result = co_await GuardedNavigation::runGuardedModal(
        context, std::bind(openSheet, context, std::move(current)));
    if (!result)
        co_return std::nullopt;
    co_return resultAs<QuietHoursSelection>(*result);
}

} // namespace orvat
