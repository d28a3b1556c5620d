/*
 * Opens a bottom sheet for the watermark settings of published images and returns the policy once
 * it has been saved. showPostWatermarkSheet() starts openSheet() through the navigation guard;
 * that loads the policy unless one was passed in, and puts a WatermarkSheetBody into the sheet. In
 * the body, user actions change a local draft and refresh() copies it into the widgets. Saving
 * either closes the sheet with the new policy or leaves it open with an error. Widgets and account
 * can change during a repository call, so both are checked again after each one.
 */
#include "post_watermark_sheet.h"

#include "app/api/post/post_publication_repository.h"
#include "app/components/common/overlay/orvat_bottom_sheet.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/text/orvat_label.h"
#include "app/components/mine/mine_inline_notice.h"
#include "app/components/mine/mine_setting_row.h"
#include "app/components/mine/mine_setting_switch_row.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "app/core/errors/api_exception.h"
#include "app/session/session_store.h"
#include "framework/async/spawn.h"
#include "framework/widgets/provider_scope.h"
#include "post_watermark_preview.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <functional>

namespace orvat {

namespace {

constexpr int kSide = 20;

// What closes the sheet when it changes: the account or its tokens.
struct SessionMark
{
    std::optional<QString> userId;
    std::optional<QString> accessToken;
    std::optional<QString> refreshToken;

    // Compares all three fields, so new tokens for the same user count as a change too.
    friend bool operator==(const SessionMark &, const SessionMark &) = default;
};

SessionMark markOf(const SessionState &state)
{
    return {state.userId, state.accessToken, state.refreshToken};
}

SessionMark currentMark(ProviderContainer &container)
{
    return markOf(container.read(sessionStoreProvider));
}

// Returned without a parent; the layout it is added to places it under the content widget. The
// colour goes through the palette, so no style sheet is involved.
OrvatLabel *textLabel(const QString &text, int size, int weight, const QColor &color)
{
    auto *label = new OrvatLabel(text);
    label->setWordWrap(true);
    label->setFont(orvatFont(size, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

QIcon noticeIcon(const QColor &color)
{
    // 36 pixels at a ratio of 2 make a drawing area of 18 x 18, which is why the circle below is
    // centred on 9.
    QPixmap pixmap(QSize(36, 36));
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 1.6));
    painter.drawEllipse(QRectF(1.5, 1.5, 15, 15));
    painter.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(9, 8), QPointF(9, 13));
    painter.drawPoint(QPointF(9, 5.2));
    return QIcon(pixmap);
}

// The round mark of a scope row: filled with a tick when chosen, an empty
// ring when not; accent while the switch is on, grey while it is off.
class ScopeMark : public QWidget
{
public:
    ScopeMark() { setFixedSize(22, 22); }
    void setState(bool chosen, bool active)
    {
        m_chosen = chosen;
        m_active = active;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor color = m_active ? OrvatColors::brand : OrvatColors::secondaryText;
        // Two pixels in from the 22 x 22 widget leaves a ring 18 across, with room for its stroke.
        const QRectF ring = QRectF(rect()).adjusted(2, 2, -2, -2);
        if (!m_chosen) {
            painter.setPen(QPen(color, 1.6));
            painter.drawEllipse(ring);
            return;
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(ring);
        painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF c = ring.center();
        // The three points are offsets from the centre, so the tick moves along if the mark's size
        // changes.
        painter.drawPolyline(
            QList<QPointF>{c + QPointF(-4.5, 0.2), c + QPointF(-1.2, 3.5), c + QPointF(4.8, -3.2)});
    }

private:
    bool m_chosen = false;
    bool m_active = false;
};

// A scope row: one check box for assistive technology whose value the sheet
// decides, as a tap does.
class ScopeRow : public MineSettingRow
{
public:
    ScopeRow(const PostWatermarkScope &scope, ScopeMark *mark, std::function<void()> onTap)
        : MineSettingRow(scope.label,
                         {.leading = mark, .onTap = std::move(onTap), .showChevron = false})
        , m_mark(mark)
    {
        setObjectName(QStringLiteral("post-watermark-scope-") + scope.id);
        setCheckable(true);
    }
    void setState(bool chosen, bool active, bool tappable)
    {
        setChecked(chosen);
        m_mark->setState(chosen, active);
        setTapEnabled(tappable);
    }

protected:
    // A click would normally flip the check state here. Left empty, the click only runs onTap, and
    // the check changes when refresh() sets it from the selected scopes. This way the row cannot
    // show a choice that toggleScope() refused.
    void nextCheckState() override {}

private:
    ScopeMark *m_mark;
};

// A scroll area that reports the height of its content as its own. The sheet thus becomes as tall
// as the content needs and scrolls only when it is given less.
class FitScroll : public QScrollArea
{
public:
    FitScroll()
    {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
        viewport()->setAutoFillBackground(false);
    }
    bool hasHeightForWidth() const override { return widget() != nullptr; }
    int heightForWidth(int width) const override
    {
        return widget() ? widget()->heightForWidth(width) : 0;
    }
    QSize sizeHint() const override
    {
        return widget() ? QSize(360, widget()->heightForWidth(360)) : QScrollArea::sizeHint();
    }
    // Allows the area to be squeezed below its content's height, which is what makes it scroll
    // under the sheet's height limit.
    QSize minimumSizeHint() const override { return {0, 0}; }
};

// Keeps two things apart: m_policy is the policy as last received, while m_enabled and m_selected
// are the user's draft, which starts as a copy of it. m_saving locks the draft while a request is
// under way. The body belongs to the session it was opened for and closes when that changes.
class WatermarkSheetBody : public QWidget
{
public:
    WatermarkSheetBody(ProviderContainer &container, QPointer<QWidget> context,
                       const PostWatermarkPolicy &policy, PostWatermarkSheetOrigin origin,
                       SessionMark session)
        : m_container(container)
        , m_repository(container.read(postPublicationRepositoryProvider))
        , m_context(std::move(context))
        , m_policy(policy)
        , m_enabled(policy.enabled)
        , m_selected(policy.scopes)
        , m_session(std::move(session))
    {
        setObjectName(QStringLiteral("post-watermark-sheet"));
        // build() has to come before refresh(), which uses the widgets it creates without checking
        // them.
        build(origin);
        refresh();
        QPointer<WatermarkSheetBody> self(this);
        m_watch = container.listen(sessionStoreProvider, [self](const SessionState &state) {
            // Other changes in the session state leave the mark equal and are ignored.
            if (!self || markOf(state) == self->m_session)
                return;
            // Not from inside the store's notification: on the next turn.
            QTimer::singleShot(0, self.data(), [self] {
                if (self)
                    popOverlay(self.data());
            });
        });
    }

    // Compares the store's present state with the mark from when the sheet was opened.
    bool sameSession() const { return currentMark(m_container) == m_session; }

    void toggleEnabled(bool on)
    {
        if (m_saving)
            return;
        // Only turning on depends on the policy. Turning off stays possible even when the
        // watermark is unavailable.
        if (on && !(m_policy.available && m_policy.eligible))
            return;
        m_enabled = on;
        m_error.clear();
        refresh();
    }

    void toggleScope(const QString &scope)
    {
        if (!m_enabled || m_saving)
            return;
        // Scopes are kept in the order they were tapped; runSave() puts them in order before
        // sending.
        if (m_selected.contains(scope))
            m_selected.removeAll(scope);
        else
            m_selected.append(scope);
        m_error.clear();
        refresh();
    }

    void save()
    {
        // The coroutine gets a guarded pointer because it can outlive the sheet.
        spawn(runSave(QPointer<WatermarkSheetBody>(this)), QStringLiteral("post.watermark.save"));
    }

private:
    // Static, so that no hidden `this` is used after a suspension; every access goes through
    // `self`, which turns null when the body is destroyed. The steps are: check the draft, lock
    // it, send it, then close the sheet or show an error and unlock.
    static QCoro::Task<> runSave(QPointer<WatermarkSheetBody> self)
    {
        // m_saving stops a second save while the first is still running.
        if (!self || self->m_saving || !self->sameSession())
            co_return;
        // An enabled watermark needs at least one scope. With the switch off, an empty selection
        // can be saved.
        if (self->m_enabled && PostWatermarkPolicy::orderedScopes(self->m_selected).isEmpty()) {
            self->m_error = QStringLiteral("请选择至少一种发布内容");
            self->refresh();
            co_return;
        }
        // Set before the request so that refresh() disables the buttons, the switch and the scope
        // rows; the toggle methods refuse changes as well. The draft therefore stays equal to what
        // is being sent.
        self->m_saving = true;
        self->m_error.clear();
        self->refresh();
        // Repository and arguments are copied into the coroutine, so the request does not depend
        // on members of a widget that may be destroyed while it waits.
        const std::shared_ptr<PostPublicationRepository> repository = self->m_repository;
        const PostWatermarkPolicy current = self->m_policy;
        const bool enabled = self->m_enabled;
        const QStringList scopes = PostWatermarkPolicy::orderedScopes(self->m_selected);
        std::optional<PostWatermarkPolicy> saved;
        // The exception is kept and examined later because C++ does not allow co_await inside a
        // catch block, and a conflict needs a second request.
        std::exception_ptr failure;
        try {
            saved = co_await repository->savePolicy(current, enabled, scopes);
        } catch (...) {
            failure = std::current_exception();
        }
        // If the account has changed, the answer belongs to the old session and is dropped. The
        // error and the lock are left as they are, since the session watcher closes the sheet.
        if (!self || !self->sameSession())
            co_return;
        if (saved) {
            // Makes other readers of the policy provider fetch the saved policy instead of keeping
            // the old one.
            self->m_container.invalidate(postWatermarkPolicyProvider);
            // Copied first, because closing the overlay may destroy the body and its members. The
            // toast then goes to the widget that opened the sheet, if it still exists.
            const QPointer<QWidget> context = self->m_context;
            popOverlay(self.data(), *saved);
            if (context)
                OrvatToast::show(context, QStringLiteral("已保存"));
            co_return;
        }
        QString error = QStringLiteral("保存失败，请重试");
        bool conflict = false;
        try {
            // Exactly one of `saved` and `failure` is set, so there is always an exception to
            // rethrow here. Throwing it again lets the catch clauses sort it by type.
            std::rethrow_exception(failure);
        } catch (const ApiException &e) {
            // Only this code leads to the policy being read again. Any other ApiException shows
            // its own message and leaves the draft untouched.
            conflict = e.code() == 40904;
            error = e.message();
        } catch (...) {
            // Not a service answer: the general text above stands.
        }
        if (conflict) {
            std::optional<PostWatermarkPolicy> fresh;
            try {
                fresh = co_await repository->readPolicy();
            } catch (...) {
                // No fresh policy: the sheet keeps its choices and asks to confirm below.
            }
            if (!self)
                co_return;
            // The fresh policy replaces the draft and becomes the base for the next savePolicy().
            // Nothing is sent again by itself: the user sees the new values and has to press save
            // once more. If the account changed meanwhile, the fresh policy is not used.
            if (fresh && self->sameSession()) {
                self->m_policy = *fresh;
                self->m_enabled = fresh->enabled;
                self->m_selected = fresh->scopes;
            }
            error = QStringLiteral("设置已更新，请确认后保存");
        }
        self->m_error = error;
        // Has to be cleared before refresh(), or the controls would stay disabled after the error.
        self->m_saving = false;
        self->refresh();
    }

    // Creates the widgets once, from the constructor. Texts and states that can change are left
    // empty or provisional here and filled in by refresh().
    void build(PostWatermarkSheetOrigin origin)
    {
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(kSide, 8, kSide, 16);
        column->setSpacing(10);

        auto *handle = new QWidget;
        handle->setFixedSize(36, 4);
        handle->setStyleSheet(QStringLiteral("background: #D5D9D7; border-radius: 2px;"));
        column->addWidget(handle, 0, Qt::AlignHCenter);
        OrvatLabel *title = textLabel(QStringLiteral("水印设置"), 17, 700, OrvatColors::text);
        title->setObjectName(QStringLiteral("post-watermark-title"));
        title->setAlignment(Qt::AlignHCenter);
        column->addWidget(title);

        m_switch = new MineSettingSwitchRow(QStringLiteral("开启水印"), m_enabled,
                                            [this](bool on) { toggleEnabled(on); });
        m_switch->setObjectName(QStringLiteral("post-watermark-switch"));
        column->addWidget(m_switch);

        column->addWidget(textLabel(QStringLiteral("效果预览"), 14, 600, OrvatColors::text));
        m_preview = new PostWatermarkPreview(m_policy.watermarkText, m_enabled);
        column->addWidget(m_preview);
        m_caption = textLabel(QString(), 12, 400, OrvatColors::secondaryText);
        m_caption->setObjectName(QStringLiteral("post-watermark-caption"));
        column->addWidget(m_caption);
        column->addWidget(textLabel(QStringLiteral("位置：右下角 · 内容：发布时的本人昵称"), 13,
                                    400, OrvatColors::text));

        column->addWidget(
            textLabel(QStringLiteral("应用范围（可多选）"), 14, 600, OrvatColors::text));
        for (const PostWatermarkScope &scope : PostWatermarkPolicy::scopeTable()) {
            // Each row's handler holds its own copy of the id, so it does not depend on the loop
            // variable or the scope table.
            const QString id = scope.id;
            auto *row = new ScopeRow(scope, new ScopeMark, [this, id] { toggleScope(id); });
            m_scopeRows.append({id, row});
            column->addWidget(row);
        }

        m_notice =
            new MineInlineNotice(QString(), noticeIcon(OrvatColors::brand), OrvatColors::brand);
        m_notice->setObjectName(QStringLiteral("post-watermark-notice"));
        column->addWidget(m_notice);
        // Only when opened from the publisher does the sheet say that saving also affects the
        // images not yet published.
        if (origin == PostWatermarkSheetOrigin::Publisher) {
            OrvatLabel *note =
                textLabel(QStringLiteral("保存后将更新默认设置，并应用于本次尚未发布的图片。"), 12,
                          400, OrvatColors::secondaryText);
            note->setObjectName(QStringLiteral("post-watermark-publisher-note"));
            column->addWidget(note);
        }
        m_errorLabel = textLabel(QString(), 13, 500, OrvatColors::error);
        m_errorLabel->setObjectName(QStringLiteral("post-watermark-error"));
        column->addWidget(m_errorLabel);

        m_buttons = new QBoxLayout(QBoxLayout::LeftToRight);
        m_buttons->setSpacing(12);
        m_cancel = new QPushButton(QStringLiteral("取消"));
        m_cancel->setObjectName(QStringLiteral("post-watermark-cancel"));
        OrvatTheme::applyButtonVariant(m_cancel, OrvatButtonVariant::Outlined);
        QObject::connect(m_cancel, &QPushButton::clicked, this, [this] { popOverlay(this); });
        m_save = new QPushButton(QStringLiteral("保存"));
        m_save->setObjectName(QStringLiteral("post-watermark-save"));
        OrvatTheme::applyButtonVariant(m_save, OrvatButtonVariant::Filled);
        QObject::connect(m_save, &QPushButton::clicked, this, [this] { save(); });
        // Equal expanding widths let the two buttons share the row evenly; when resizeEvent()
        // stacks them, each takes the full width.
        for (QPushButton *button : {m_cancel, m_save}) {
            button->setMinimumHeight(44);
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            m_buttons->addWidget(button);
        }
        column->addSpacing(4);
        column->addLayout(m_buttons);

        // The buttons are part of the scrolled content, so on a low window they scroll along with
        // the rest.
        auto *scroll = new FitScroll;
        scroll->setWidget(content);
        auto *outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(scroll);
    }

    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // Below 320 the two buttons get too narrow side by side. The second test does the same for
        // enlarged text: a font of nominal size 17 that comes out above 24 px also stacks them,
        // however wide the sheet is.
        const bool stacked = width() < 320 || orvatFont(17).pixelSize() > 24;
        m_buttons->setDirection(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    }

    bool hasHeightForWidth() const override { return true; }
    // Asks the layout, which passes the question on to the scroll area and so to the content. The
    // wrapped labels and the 4:3 preview make the height depend on the width.
    int heightForWidth(int width) const override { return layout()->totalHeightForWidth(width); }
    QSize sizeHint() const override { return {360, heightForWidth(360)}; }

    // The one place where state is copied into the widgets. Any method that changes the draft, the
    // policy, the error or the saving flag has to call it afterwards, or the sheet shows old
    // values.
    void refresh()
    {
        m_switch->setValue(m_enabled);
        // A switch that is on can always be turned off unless a save is running; one that is off
        // needs a policy that is both available and eligible. This mirrors the checks in
        // toggleEnabled().
        const bool canSwitch =
            !m_saving && (m_enabled || (m_policy.available && m_policy.eligible));
        // With an empty function a tap on a locked switch has nothing to call.
        m_switch->setOnChanged(
            canSwitch ? std::function<void(bool)>([this](bool on) { toggleEnabled(on); })
                      : std::function<void(bool)>());
        m_switch->setSaving(m_saving);
        m_preview->setText(m_policy.watermarkText);
        m_preview->setWatermarkEnabled(m_enabled);
        m_caption->setText(m_enabled ? QStringLiteral("图片示意 · 以发布成品为准")
                                     : QStringLiteral("水印已关闭"));
        // The cast holds because build() puts only ScopeRow objects into this list. Rows keep
        // showing their choice while the switch is off, but they turn grey and cannot be tapped.
        for (const auto &[id, row] : std::as_const(m_scopeRows))
            static_cast<ScopeRow *>(row)->setState(m_selected.contains(id), m_enabled,
                                                   m_enabled && !m_saving);
        m_notice->setMessage(
            m_policy.available
                ? QStringLiteral("开启后，所选范围内新发布的静态图片将添加昵称水印，已发布内容不受"
                                 "影响。视频和动图暂不支持。适用于支持水印的新版客户端。")
                : QStringLiteral("水印暂不可用，开启前请稍后重试。已开启的设置仍可关闭。"));
        m_errorLabel->setText(m_error);
        // Hidden when empty, so that the label takes no space in the column.
        m_errorLabel->setVisible(!m_error.isEmpty());
        m_cancel->setEnabled(!m_saving);
        m_save->setEnabled(!m_saving);
        m_save->setText(m_saving ? QStringLiteral("保存中…") : QStringLiteral("保存"));
    }

    // Held by reference, so the container has to outlive the sheet.
    ProviderContainer &m_container;
    std::shared_ptr<PostPublicationRepository> m_repository;
    // The widget that opened the sheet, not its parent. It is guarded because it may be gone by
    // the time a save returns.
    QPointer<QWidget> m_context;
    PostWatermarkPolicy m_policy;
    bool m_enabled;
    QStringList m_selected;
    // The session at opening time. It never changes, so any later difference means the sheet
    // belongs to an earlier login or token.
    SessionMark m_session;
    bool m_saving = false;
    QString m_error;
    ProviderSubscription m_watch;

    MineSettingSwitchRow *m_switch = nullptr;
    PostWatermarkPreview *m_preview = nullptr;
    OrvatLabel *m_caption = nullptr;
    QList<std::pair<QString, MineSettingRow *>> m_scopeRows;
    MineInlineNotice *m_notice = nullptr;
    OrvatLabel *m_errorLabel = nullptr;
    QBoxLayout *m_buttons = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_save = nullptr;
};

// Yields an empty value when no sheet could be shown; otherwise passes on what the sheet was
// closed with, which after a save is the new policy.
QCoro::Task<std::any> openSheet(QPointer<QWidget> context, ProviderContainer *container,
                                std::optional<PostWatermarkPolicy> initial,
                                PostWatermarkSheetOrigin origin)
{
    if (!context || !container)
        co_return std::any();
    // Taken before the policy is loaded, so that a change of account during the request is noticed
    // below.
    const SessionMark session = currentMark(*container);
    PostWatermarkPolicy policy;
    if (initial) {
        policy = *initial;
    } else {
        const std::shared_ptr<PostPublicationRepository> repository =
            container->read(postPublicationRepositoryProvider);
        std::optional<QString> failure;
        try {
            policy = co_await repository->readPolicy();
        } catch (const ApiException &e) {
            failure = e.message();
        }
        // Checked before the failure, because the toast needs a living widget to appear on.
        if (!context)
            co_return std::any();
        if (failure) {
            OrvatToast::show(context, *failure);
            co_return std::any();
        }
    }
    // A policy read for one account must not be shown to another. When the policy was passed in,
    // nothing was awaited and the check simply passes.
    if (!context || currentMark(*container) != session)
        co_return std::any();
    // Gets the mark from before the loading, the same one just compared, so there is no gap
    // between this check and the body's own watching.
    auto *body = new WatermarkSheetBody(*container, context, policy, origin, session);
    auto *sheet = new OrvatBottomSheet(body);
    sheet->setObjectName(QStringLiteral("post-watermark"));
    sheet->setMaxHeightFraction(0.9);
    // Cancel closes the overlay without a value; a successful save closes it with the policy.
    co_return co_await showOrvatBottomSheet(context, sheet);
}

} // namespace

QCoro::Task<std::optional<PostWatermarkPolicy>>
showPostWatermarkSheet(QPointer<QWidget> context, ProviderContainer *container,
                       std::optional<PostWatermarkPolicy> initial, PostWatermarkSheetOrigin origin)
{
    if (!context || !container)
        co_return std::nullopt;
    // The bound call keeps its own copies of the arguments, and openSheet() takes them by value,
    // so none of them refers to this function's parameters.
    const std::optional<std::any> result = co_await GuardedNavigation::runGuardedModal(
        context, std::bind(openSheet, context, container, std::move(initial), origin));
    if (!result)
        co_return std::nullopt;
    co_return resultAs<PostWatermarkPolicy>(*result);
}

QCoro::Task<std::optional<PostWatermarkPolicy>>
showPostWatermarkSheet(QPointer<QWidget> context, std::optional<PostWatermarkPolicy> initial,
                       PostWatermarkSheetOrigin origin)
{
    // The container has to be looked up before `context` is moved in the next statement. A null
    // context gives a null container, and the other overload then returns nothing without opening
    // a sheet.
    ProviderContainer *container = context ? ProviderScope::containerOf(context) : nullptr;
    return showPostWatermarkSheet(std::move(context), container, std::move(initial), origin);
}

} // namespace orvat
