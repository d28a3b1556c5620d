/*
 * A settings row for one sign-in provider, with a hint and a status badge at its trailing end. The
 * constructor and setState store the state and flags, then call apply, which brings the title,
 * badge, hint, progress and tap handling in line with them. The accessible description is written
 * last, because it is read off the badge and hint.
 */
#include "account_provider_row.h"

#include "app/components/common/text/orvat_label.h"
#include "app/components/mine/mine_status_badge.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

namespace orvat {

namespace {

const QColor kUnboundGrey(0x8E, 0x8E, 0x93);

MineSettingRowOptions rowOptions(QWidget *trailing)
{
    MineSettingRowOptions options;
    options.trailing = trailing;
    return options;
}

} // namespace

// The base is initialised before m_state, so the label is read before the state is moved from. The
// trailing widget goes in empty and is filled in the body.
AccountProviderRow::AccountProviderRow(ProviderRowState state, QWidget *parent)
    : MineSettingRow(state.label, rowOptions(new QWidget), parent)
    , m_state(std::move(state))
{
    setObjectName(QStringLiteral("account-provider-") + m_state.code);
    QWidget *trailing = trailingWidget();
    auto *layout = new QHBoxLayout(trailing);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    m_hint = new OrvatLabel(QStringLiteral("去绑定"), trailing);
    m_hint->setFont(orvatFont(13, 500));
    QPalette palette = m_hint->palette();
    palette.setColor(QPalette::WindowText, OrvatColors::brand);
    m_hint->setPalette(palette);
    // The empty label matches neither status text, so the first apply always puts a real badge in
    // its place.
    m_badge = new MineStatusBadge(QString(), OrvatColors::brand, trailing);
    layout->addWidget(m_hint);
    layout->addWidget(m_badge);
    // Reads m_state at the time of the tap, so the handler gets the latest state, not the one from
    // construction.
    setOnTap([this] {
        if (m_onProviderTap)
            m_onProviderTap(m_state);
    });
    apply();
}

void AccountProviderRow::setState(ProviderRowState state, bool binding, bool inert)
{
    m_state = std::move(state);
    m_binding = binding;
    m_inert = inert;
    apply();
}

void AccountProviderRow::setOnProviderTap(std::function<void(const ProviderRowState &)> onTap)
{
    m_onProviderTap = std::move(onTap);
}

void AccountProviderRow::apply()
{
    setTitle(m_state.label);
    // The badge is replaced, not updated, and only when its text changes; a pointer from badge()
    // is therefore invalid after such a change.
    if (m_badge->label() != (m_state.bound ? QStringLiteral("已绑定") : QStringLiteral("未绑定"))) {
        auto *old = m_badge;
        m_badge = new MineStatusBadge(
            m_state.bound ? QStringLiteral("已绑定") : QStringLiteral("未绑定"),
            m_state.bound ? OrvatColors::brand : kUnboundGrey, old->parentWidget());
        // replaceWidget hands back the old layout item and leaves the old widget alive, so both
        // are deleted here.
        delete old->parentWidget()->layout()->replaceWidget(old, m_badge); // the item is ours
        delete old;
    }
    m_hint->setVisible(m_state.showsHint());
    setLoading(m_binding);
    setTapEnabled(!m_inert && m_state.tap() != ProviderTap::Nothing);
    describe();
}

void AccountProviderRow::describe()
{
    // The row draws the state as a badge: say it as well.
    QString description = m_badge->label();
    // isVisibleTo asks whether the hint would show along with the row, so the text is right even
    // before the row is on screen.
    if (m_hint->isVisibleTo(this))
        description += QStringLiteral("，") + m_hint->text();
    setAccessibleDescription(description);
}

void AccountProviderRow::changeEvent(QEvent *event)
{
    // The base handles the change first, so the description written below is the one that stays.
    MineSettingRow::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        describe();
}

} // namespace orvat
