/*
 * Offers the fields of an earlier appearance as checkable rows and saves the ticked ones through
 * the appearance editor. The rows hold no choice of their own: a tap is passed to the editor, and
 * rebuild() redraws titles, ticks and enabled flags from the editor's state. The first show queues
 * a load, which has to bring a draft before any row is visible. The restore button starts a save,
 * and a save that ends in success closes the sheet.
 */
#include "restore_appearance_sheet.h"

#include "app/components/appearance_editor/membership_editor_parts.h"
#include "app/components/common/overlay/orvat_overlay_surface.h"
#include "app/components/mine/mine_setting_row.h"
#include "app/constants/orvat_colors.h"
#include "app/models/appearance/membership_resource_name.h"
#include "framework/async/spawn.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace orvat {

namespace {

const QString kTag = QStringLiteral("membership.restore");

// A field that is neither the frame nor the theme gets the badge text. A theme id that is not set
// is named as "default", so the row still has a title.
QString rowTitle(const QString &field, const AppearanceValues &values)
{
    if (field == AppearanceField::frameId)
        return QStringLiteral("头像框：") + membershipResourceName(values.frameId);
    if (field == AppearanceField::themeId)
        return QStringLiteral("主页主题：") +
               membershipResourceName(values.themeId.value_or(QStringLiteral("default")));
    return QStringLiteral("会员标识：") +
           (values.badgeVisible ? QStringLiteral("显示") : QStringLiteral("隐藏"));
}

void closeSheet(QWidget *inside)
{
    // The walk starts at the widget itself and goes up the parents to the nearest overlay surface,
    // so the sheet needs no pointer to its host. Outside a surface nothing happens.
    for (QWidget *w = inside; w; w = w->parentWidget()) {
        if (auto *surface = qobject_cast<OrvatOverlaySurface *>(w)) {
            surface->close();
            return;
        }
    }
}

} // namespace

RestoreAppearanceSheet::RestoreAppearanceSheet(bool avatarOnly, QWidget *parent)
    : ConsumerWidget(parent)
    , m_kind(avatarOnly ? AppearanceEditorKind::avatarRestore : AppearanceEditorKind::restore)
    , m_feedback(new AppearanceFeedback)
    , m_restore(membershipFilledButton(QStringLiteral("恢复选中的装扮")))
    , m_close(membershipTextButton(QStringLiteral("暂不恢复")))
{
    setObjectName(QStringLiteral("restore-appearance"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(10);
    column->addWidget(membershipLabel(QStringLiteral("恢复上次装扮"), 17, 700, OrvatColors::text));
    column->addWidget(m_feedback);
    column->addWidget(
        membershipLabel(QStringLiteral("不会自动恢复任何内容；没有勾选的项目保持现在的样子。"), 13,
                        400, OrvatColors::secondaryText));
    // The order here is the order on screen. With avatarOnly the list is frame and badge, two
    // rows; otherwise the theme sits between them, three rows.
    QStringList fields{AppearanceField::frameId};
    if (!avatarOnly)
        fields << AppearanceField::themeId;
    fields << AppearanceField::badgeVisible;
    for (const QString &field : fields) {
        MineSettingRowOptions options;
        options.showChevron = false;
        if (field == AppearanceField::badgeVisible)
            options.subtitle = QStringLiteral("恢复原有偏好，不会把隐藏改为显示");
        auto *row = new MineSettingRow(QString(), options);
        row->setCheckable(true);
        row->setObjectName(QStringLiteral("restore-row-") + field);
        // The editor decides: a tick it refuses does not stay.
        row->setOnTap([this, field, row] {
            // The wanted value is the opposite of what the editor holds, not of the row's own
            // tick, so a row that is out of step cannot send the wrong request.
            const bool wanted = !editor().state().restoreSelection.contains(field);
            editor().toggleRestore(field, wanted);
            row->setChecked(editor().state().restoreSelection.contains(field));
        });
        m_rows.append({field, row});
        column->addWidget(row);
    }
    column->addWidget(m_restore);
    column->addWidget(m_close, 0, Qt::AlignHCenter);
    connect(m_restore, &QPushButton::clicked, this,
            [this] { spawn(runRestore(QPointer<RestoreAppearanceSheet>(this)), kTag); });
    connect(m_close, &QPushButton::clicked, this, [this] { closeSheet(this); });
}

AppearanceEditor &RestoreAppearanceSheet::editor()
{
    return read(appearanceEditorProvider(m_kind).notifier());
}

MineSettingRow *RestoreAppearanceSheet::row(const QString &field) const
{
    for (const auto &[name, row] : m_rows) {
        if (name == field)
            return row;
    }
    return nullptr;
}

void RestoreAppearanceSheet::showEvent(QShowEvent *event)
{
    ConsumerWidget::showEvent(event);
    // Later shows of the same sheet skip the load and so keep the ticks already made.
    if (m_loaded)
        return;
    m_loaded = true;
    // The zero timer starts the load after the show event has returned. With the sheet as its
    // context, the timer does not fire once the sheet is gone.
    QTimer::singleShot(0, this, [this] { spawn(editor().load(), kTag); });
}

QCoro::Task<> RestoreAppearanceSheet::runRestore(QPointer<RestoreAppearanceSheet> self)
{
    // The click handler calls this while the sheet exists, so the first use needs no test. The
    // sheet may be deleted during the save, hence the test of self after the wait.
    co_await self->editor().save();
    if (self && self->editor().state().phase == AppearancePhase::success)
        closeSheet(self);
}

void RestoreAppearanceSheet::rebuild()
{
    const AppearanceEditorState &s = watch(appearanceEditorProvider(m_kind));
    m_feedback->show(
        s, [this] { spawn(editor().retryPending(), kTag); },
        [this] { spawn(editor().reconcile(), kTag); }, [this] { spawn(editor().load(), kTag); });
    // Ticks may change only when nothing is being applied, pending or loading and a confirmed
    // state is there to compare with.
    const bool idle =
        !s.applying && !s.pending && s.phase != AppearancePhase::loading && s.confirmed;
    for (const auto &[field, row] : m_rows) {
        // Without a draft the rows are hidden and skipped, since everything below dereferences it.
        row->setVisible(s.draft.has_value());
        if (!s.draft)
            continue;
        const bool allowed = s.allowed(field, *s.draft);
        row->setTitle(rowTitle(field, *s.draft));
        // The badge row keeps the subtitle given in the constructor; when it is not allowed it is
        // only disabled.
        if (field != AppearanceField::badgeVisible)
            row->setSubtitle(allowed ? QString()
                                     : QStringLiteral("暂时无法恢复这一项，可以返回重新选择。"));
        row->setChecked(s.restoreSelection.contains(field));
        row->setRowEnabled(idle && allowed);
    }
    m_restore->setEnabled(s.canSave());
    // The click closes the sheet in both cases; only the wording changes while a save is pending.
    m_close->setText(s.pending ? QStringLiteral("离开并保留核验") : QStringLiteral("暂不恢复"));
}

} // namespace orvat
