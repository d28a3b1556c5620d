#include "bookmark_move_sheet.h"

#include "app/components/common/bars/orvat_busy_line.h"
#include "app/components/common/overlay/content_fit_scroll_area.h"
#include "app/components/common/overlay/orvat_bottom_sheet.h"
#include "app/components/common/text/orvat_label.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"
#include "app/stores/bookmark_group/bookmark_group_controller.h"
#include "bookmark_confirmations.h"
#include "bookmark_keyboard_back.h"
#include "bookmark_operation_feedback.h"
#include "framework/async/spawn.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvat {

namespace {

constexpr int kSideInset = 20;
constexpr int kRowHeight = 48;
constexpr int kMark = 20;

// One target of the move: a leading mark (checked, an empty circle, or a
// blocked circle when it cannot be chosen) and its text.
class TargetRow : public QAbstractButton
{
public:
    TargetRow(const QString &text, bool selected, QWidget *parent)
        : QAbstractButton(parent)
        , m_selected(selected)
    {
        setText(text);
        setAccessibleName(text);
        setCheckable(true);
        setChecked(selected);
        setFixedHeight(kRowHeight);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setFont(orvatFont(15));
    }

    QSize sizeHint() const override { return {240, kRowHeight}; }

protected:
    void nextCheckState() override {} // the sheet decides what is selected

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (m_selected || hasFocus()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(OrvatColors::brandTint);
            painter.drawRoundedRect(QRectF(rect()).adjusted(0, 2, 0, -2), 10, 10);
        }
        const QRectF mark(12, (height() - kMark) / 2.0, kMark, kMark);
        const QColor ink = isEnabled() ? OrvatColors::brand : OrvatColors::secondaryText;
        if (m_selected) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(ink);
            painter.drawEllipse(mark);
            QPen tick(OrvatColors::surface, 2.0);
            tick.setCapStyle(Qt::RoundCap);
            tick.setJoinStyle(Qt::RoundJoin);
            painter.setPen(tick);
            QPainterPath path;
            path.moveTo(mark.left() + kMark * 0.27, mark.top() + kMark * 0.52);
            path.lineTo(mark.left() + kMark * 0.44, mark.top() + kMark * 0.68);
            path.lineTo(mark.left() + kMark * 0.74, mark.top() + kMark * 0.34);
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(path);
        } else {
            painter.setPen(QPen(ink, 1.6));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(mark.adjusted(1, 1, -1, -1));
            if (!isEnabled()) {
                painter.drawLine(QPointF(mark.left() + 4, mark.bottom() - 4),
                                 QPointF(mark.right() - 4, mark.top() + 4));
            }
        }
        painter.setPen(isEnabled() ? OrvatColors::text : OrvatColors::secondaryText);
        const QRect textBox(int(mark.right()) + 12, 0, width() - int(mark.right()) - 24, height());
        painter.setFont(font());
        painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(text(), Qt::ElideRight, textBox.width()));
    }

private:
    bool m_selected;
};

class MoveBottomSheet : public OrvatBottomSheet
{
public:
    MoveBottomSheet(BookmarkMoveSheet *content, QWidget *focusTarget)
        : OrvatBottomSheet(content)
        , m_focusTarget(focusTarget)
    {
        setMaxHeightFraction(BookmarkMoveSheet::maxHeightFraction);
    }

protected:
    void presented() override
    {
        // Escape must reach the sheet's own handling at once.
        if (m_focusTarget)
            m_focusTarget->setFocus(Qt::OtherFocusReason);
    }

private:
    QPointer<QWidget> m_focusTarget;
};

QString countSuffix(const std::optional<qint64> &count)
{
    return count ? QStringLiteral(" · ") + QString::number(*count) + QStringLiteral(" 条")
                 : QString();
}

OrvatLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new OrvatLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

BookmarkMoveSheet::BookmarkMoveSheet(ProviderContainer &container, BookmarkRelation relation,
                                     bool newBookmark, bool unavailable, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_relation(std::move(relation))
    , m_newBookmark(newBookmark)
    , m_unavailable(unavailable)
    , m_selected(m_relation.groupId)
{
    setObjectName(QStringLiteral("bookmark-move-sheet"));
    const SessionIdentity identity = container.read(sessionIdentityProvider);
    m_identityGeneration = identity.generation;
    m_identityUser = identity.userId;

    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("bookmark-move-body"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(kSideInset, 18, kSideInset, 16);
    column->setSpacing(10);

    m_title = plainLabel(QString(), body);
    m_title->setObjectName(QStringLiteral("bookmark-move-title"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setFont(orvatFont(17, 700));
    column->addWidget(m_title);

    m_newLine = plainLabel(QStringLiteral("已加入全部收藏"), body);
    m_newLine->setObjectName(QStringLiteral("bookmark-move-added"));
    m_newLine->setAlignment(Qt::AlignCenter);
    m_newLine->setStyleSheet(QStringLiteral("color: %1;").arg(OrvatColors::secondaryText.name()));
    column->addWidget(m_newLine);

    m_progress =
        orvatBusyLine(QStringLiteral("bookmark-move-loading"), QStringLiteral("加载中"), body);
    column->addWidget(m_progress);

    m_errorCard = new QWidget(body);
    m_errorCard->setObjectName(QStringLiteral("bookmark-move-load-error"));
    m_errorCard->setAttribute(Qt::WA_StyledBackground);
    m_errorCard->setStyleSheet(
        QStringLiteral("#bookmark-move-load-error { background: %1; border-radius: 12px; }")
            .arg(OrvatColors::pageBackground.name()));
    auto *errorRow = new QHBoxLayout(m_errorCard);
    errorRow->setContentsMargins(14, 10, 10, 10);
    m_errorText = plainLabel(QString(), m_errorCard);
    errorRow->addWidget(m_errorText, 1);
    m_errorRetry = new QPushButton(QStringLiteral("重试"), m_errorCard);
    m_errorRetry->setObjectName(QStringLiteral("bookmark-move-load-retry"));
    m_errorRetry->setAccessibleName(QStringLiteral("重试"));
    m_errorRetry->setProperty("orvatVariant", QStringLiteral("text"));
    errorRow->addWidget(m_errorRetry);
    connect(m_errorRetry, &QPushButton::clicked, this, [this] {
        spawn(m_container.read(bookmarkGroupControllerProvider.notifier()).reload(),
              QStringLiteral("bookmark.move.reload"));
    });
    column->addWidget(m_errorCard);

    auto *searchRow = new QHBoxLayout;
    m_searchField = new QLineEdit(body);
    m_searchField->setObjectName(QStringLiteral("bookmark-move-search"));
    m_searchField->setPlaceholderText(QStringLiteral("搜索分组"));
    m_searchField->setAccessibleName(QStringLiteral("搜索分组"));
    searchRow->addWidget(m_searchField, 1);
    auto *clear = new QToolButton(body);
    clear->setObjectName(QStringLiteral("bookmark-move-search-clear"));
    clear->setText(QStringLiteral("×"));
    clear->setToolTip(QStringLiteral("清空搜索"));
    clear->setAccessibleName(QStringLiteral("清空搜索"));
    clear->setAutoRaise(true);
    clear->hide();
    searchRow->addWidget(clear);
    column->addLayout(searchRow);
    connect(m_searchField, &QLineEdit::textChanged, this, [this, clear](const QString &text) {
        m_search = text;
        clear->setVisible(!text.isEmpty());
        rebuild();
    });
    connect(clear, &QToolButton::clicked, m_searchField, &QLineEdit::clear);

    m_targets = new QWidget(body);
    m_targets->setObjectName(QStringLiteral("bookmark-move-targets"));
    m_targetsLayout = new QVBoxLayout(m_targets);
    m_targetsLayout->setContentsMargins(0, 0, 0, 0);
    m_targetsLayout->setSpacing(0);
    column->addWidget(m_targets);

    m_feedback = new BookmarkOperationFeedback(container, {}, {}, body);
    column->addWidget(m_feedback);

    m_main = new QPushButton(body);
    m_main->setObjectName(QStringLiteral("bookmark-move-main"));
    m_main->setProperty("orvatVariant", QStringLiteral("filled"));
    m_main->setMinimumHeight(44);
    connect(m_main, &QPushButton::clicked, this, &BookmarkMoveSheet::runMain);
    column->addWidget(m_main);

    m_note = plainLabel(QStringLiteral("收藏保留，旧分组关系同时移除"), body);
    m_note->setObjectName(QStringLiteral("bookmark-move-note"));
    m_note->setAlignment(Qt::AlignCenter);
    m_note->setFont(orvatFont(12));
    m_note->setStyleSheet(QStringLiteral("color: %1;").arg(OrvatColors::secondaryText.name()));
    column->addWidget(m_note);

    m_cancel = new QPushButton(QStringLiteral("取消"), body);
    m_cancel->setObjectName(QStringLiteral("bookmark-move-cancel"));
    m_cancel->setAccessibleName(QStringLiteral("取消"));
    m_cancel->setProperty("orvatVariant", QStringLiteral("text"));
    connect(m_cancel, &QPushButton::clicked, this, &BookmarkMoveSheet::leave);
    column->addWidget(m_cancel);

    auto *scroll = new ContentFitScrollArea;
    m_scroll = scroll;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(body);
    body->setAutoFillBackground(false);

    m_keyboardBack = new BookmarkKeyboardBack(
        scroll, [this] { leave(); },
        [this] {
            spawn(m_container.read(bookmarkGroupControllerProvider.notifier()).reload(),
                  QStringLiteral("bookmark.move.resume"));
        },
        container.read(appLifecycleProvider), this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_keyboardBack);

    m_identitySubscription = container.listen(
        sessionIdentityProvider, [this](const SessionIdentity &) { identityChanged(); });
    m_controllerSubscription =
        container.listen(bookmarkGroupControllerProvider,
                         [this](const BookmarkGroupControllerState &) { rebuild(); });
    rebuild();
}

BookmarkMoveSheet::~BookmarkMoveSheet() = default;

bool BookmarkMoveSheet::newBookmarkMode() const
{
    return m_newBookmark && !m_relation.groupId;
}

bool BookmarkMoveSheet::doneMode() const
{
    return newBookmarkMode() && !m_selected;
}

QString BookmarkMoveSheet::title() const
{
    return newBookmarkMode() ? QStringLiteral("选择收藏分组") : QStringLiteral("移动到分组");
}

std::optional<QString> BookmarkMoveSheet::targetName() const
{
    if (!m_selected)
        return newBookmarkMode() ? QStringLiteral("暂不分组") : QStringLiteral("未分组");
    const auto &snapshot = m_container.read(bookmarkGroupControllerProvider).snapshot;
    if (!snapshot)
        return std::nullopt;
    const std::optional<BookmarkGroup> group = snapshot->group(*m_selected);
    if (!group)
        return std::nullopt;
    return group->name;
}

bool BookmarkMoveSheet::canMove() const
{
    const BookmarkGroupController &controller =
        m_container.read(bookmarkGroupControllerProvider.notifier());
    if (!controller.submissionGateOpen() || m_selected == m_relation.groupId || !targetName())
        return false;
    if (m_selected)
        return !m_unavailable && controller.snapshot()->group(*m_selected).has_value();
    return true;
}

QString BookmarkMoveSheet::mainButtonText() const
{
    if (doneMode())
        return QStringLiteral("完成");
    const QString verb = newBookmarkMode() ? QStringLiteral("收藏到") : QStringLiteral("移到");
    return verb + targetName().value_or(QStringLiteral("所选分组"));
}

QList<BookmarkGroup> BookmarkMoveSheet::shownGroups() const
{
    const auto &snapshot = m_container.read(bookmarkGroupControllerProvider).snapshot;
    if (!snapshot)
        return {};
    const QString query = m_search.trimmed().toLower();
    QList<BookmarkGroup> shown;
    for (const BookmarkGroup &group : snapshot->groups) {
        if (query.isEmpty() || group.name.toLower().contains(query))
            shown.append(group);
    }
    return shown;
}

void BookmarkMoveSheet::select(std::optional<QString> groupId)
{
    m_selected = std::move(groupId);
    rebuild();
}

void BookmarkMoveSheet::setSearchText(const QString &text)
{
    m_searchField->setText(text);
}

void BookmarkMoveSheet::rebuild()
{
    const BookmarkGroupControllerState &s = m_container.read(bookmarkGroupControllerProvider);
    const bool gate =
        m_container.read(bookmarkGroupControllerProvider.notifier()).submissionGateOpen();
    // A group picked for a new bookmark that has since gone: back to no group.
    if (newBookmarkMode() && m_selected && s.snapshot && !s.loading && !s.loadError &&
        !s.snapshot->group(*m_selected))
        m_selected.reset();

    m_title->setText(title());
    m_newLine->setVisible(newBookmarkMode());
    m_progress->setVisible(s.loading);
    m_errorCard->setVisible(s.loadError.has_value());
    m_errorText->setText(s.loadError.value_or(QString()));
    m_errorRetry->setEnabled(!s.loading);

    const bool rowHadFocus = m_targets->isAncestorOf(QApplication::focusWidget());
    QString focusedName;
    if (rowHadFocus)
        focusedName = QApplication::focusWidget()->objectName();
    while (QLayoutItem *item = m_targetsLayout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    auto addRow = [&](const QString &key, const QString &text, bool selected, bool enabled,
                      std::optional<QString> target) {
        auto *row = new TargetRow(text, selected, m_targets);
        row->setObjectName(key);
        row->setEnabled(enabled);
        connect(row, &QAbstractButton::clicked, this, [this, target] { select(target); });
        m_targetsLayout->addWidget(row);
        // At once, not on the layout's queued show: readers of the rows
        // (accessibility, the focus below) see the new ones in this turn.
        row->show();
        if (rowHadFocus && key == focusedName)
            row->setFocus(Qt::OtherFocusReason);
    };
    const QString noGroupText =
        newBookmarkMode() ? QStringLiteral("暂不分组")
                          : QStringLiteral("未分组") +
                                countSuffix(s.snapshot ? s.snapshot->ungroupedCount : std::nullopt);
    addRow(QStringLiteral("bookmark-move-target-none"), noGroupText, !m_selected, gate,
           std::nullopt);
    const QList<BookmarkGroup> groups = shownGroups();
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const BookmarkGroup &group = groups.at(i);
        QString text = group.name + countSuffix(group.count);
        if (group.id == m_relation.groupId)
            text += QStringLiteral(" · 当前");
        if (m_unavailable)
            text += QStringLiteral(" · 不可移入");
        addRow(QStringLiteral("bookmark-move-target-") + QString::number(i), text,
               m_selected == group.id, gate && !m_unavailable, group.id);
    }

    m_main->setText(mainButtonText());
    m_main->setAccessibleName(m_main->text());
    m_main->setEnabled(doneMode() || canMove());
    m_note->setVisible(!newBookmarkMode());
    // The scroll area does not pass its content's new height on by itself,
    // and the sheet should grow with the rows that arrived.
    m_scroll->updateGeometry();
}

void BookmarkMoveSheet::runMain()
{
    if (doneMode()) {
        leave();
        return;
    }
    spawn(runMove(QPointer<BookmarkMoveSheet>(this)), QStringLiteral("bookmark.move"));
}

bool BookmarkMoveSheet::sameIdentity() const
{
    const SessionIdentity identity = m_container.read(sessionIdentityProvider);
    return identity.generation == m_identityGeneration && identity.userId == m_identityUser;
}

QCoro::Task<> BookmarkMoveSheet::runMove(QPointer<BookmarkMoveSheet> self)
{
    if (!self || self->m_moving || !self->sameIdentity())
        co_return;
    self->m_moving = true;
    auto moving = self->m_container.read(bookmarkGroupControllerProvider.notifier())
                      .move(self->m_relation.groupId, self->m_relation.postId, self->m_selected);
    const bool moved = co_await std::move(moving);
    if (!self)
        co_return;
    self->m_moving = false;
    if (moved && self->sameIdentity())
        self->finish(true);
}

void BookmarkMoveSheet::leave()
{
    spawn(runLeave(QPointer<BookmarkMoveSheet>(this)), QStringLiteral("bookmark.move.leave"));
}

QCoro::Task<> BookmarkMoveSheet::runLeave(QPointer<BookmarkMoveSheet> self)
{
    if (!self || self->m_leaving)
        co_return;
    if (!self->m_container.read(bookmarkGroupControllerProvider).pending) {
        self->finish(true);
        co_return;
    }
    self->m_leaving = true;
    auto asking = confirmDiscardBookmarkDraft(self, true);
    const bool leaving = co_await std::move(asking);
    if (!self)
        co_return;
    self->m_leaving = false;
    if (leaving)
        self->finish(true);
}

void BookmarkMoveSheet::requestPop()
{
    if (m_allowPop || !m_container.read(bookmarkGroupControllerProvider).pending) {
        finish(true);
        return;
    }
    leave();
}

void BookmarkMoveSheet::finish(bool allowPop)
{
    m_allowPop = m_allowPop || allowPop;
    emit closeRequested();
}

void BookmarkMoveSheet::identityChanged()
{
    // Closed on the next turn, so nothing of the old account is acted on now.
    QTimer::singleShot(0, this, [this] { finish(true); });
}

namespace {

QCoro::Task<> showBookmarkMoveSheetGuarded(QPointer<QWidget> context, ProviderContainer *container,
                                           BookmarkRelation relation, bool newBookmark,
                                           bool unavailable)
{
    try {
        if (!context)
            co_return;
        BookmarkGroupController &controller =
            container->read(bookmarkGroupControllerProvider.notifier());
        if (!controller.snapshot() && !controller.loading())
            spawn(controller.reload(), QStringLiteral("bookmark.move.open"));
        auto *content =
            new BookmarkMoveSheet(*container, std::move(relation), newBookmark, unavailable);
        auto *sheet = new MoveBottomSheet(content, content->keyboardBack());
        QObject::connect(content, &BookmarkMoveSheet::closeRequested, sheet,
                         [sheet] { sheet->close(); });
        // A click outside, the back action and a drag down go through the
        // sheet's pop rule, which asks while a move has no settled outcome.
        const QPointer<BookmarkMoveSheet> body(content);
        sheet->setDismissRequestHandler([body] {
            if (body)
                body->requestPop();
        });
        // The page stays in full view around the sheet.
        const OverlayOptions options = OverlayOptions::modal(QColor(0, 0, 0, 0));
        auto showing = OrvatOverlaySurface::present(context, sheet, options);
        co_await std::move(showing);
    } catch (...) {
        // Nothing a bookmark button starts may end the caller.
    }
}

} // namespace

QCoro::Task<> showBookmarkMoveSheet(QWidget *context, ProviderContainer &container,
                                    BookmarkRelation relation, bool newBookmark, bool unavailable)
{
    return showBookmarkMoveSheetGuarded(QPointer<QWidget>(context), &container, std::move(relation),
                                        newBookmark, unavailable);
}

} // namespace orvat
