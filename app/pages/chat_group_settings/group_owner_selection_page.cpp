/*
 * Shows a searchable list of group members and reports the one that is tapped. Search text and
 * footer clicks go to the state object, whose change signal leads back to a full redraw of the
 * rows and footer, so the widgets hold no member data of their own to keep in step. A tap travels
 * from the list to the choice handler, which checks with the state before it emits the member.
 * Signals are connected before the state starts, and a first draw follows at once.
 */
#include "group_owner_selection_page.h"

#include "app/components/chat_group_settings/group_member_pick_list.h"
#include "app/components/common/image/orvat_image_spinner.h"
#include "app/components/common/input/orvat_input_field.h"
#include "app/components/common/text/orvat_label.h"
#include "app/components/friend/user_display_name_scope.h"
#include "app/components/mine/mine_detail_scaffold.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "app/core/platform/platform_providers.h"
#include "app/services/media/network_image_loader_provider.h"
#include "app/viewmodels/chat_group/group_management_member_profile.h"
#include "app/viewmodels/chat_group_settings/group_owner_selection_state.h"
#include "framework/state/provider_container.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvat {

// The state is a child of the page, so Qt deletes it together with the page.
GroupOwnerSelectionPage::GroupOwnerSelectionPage(ProviderContainer &container, qint64 groupId,
                                                 QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_state(new GroupOwnerSelectionState(container, groupId, this))
{
    setObjectName(QStringLiteral("group_owner_selection_page"));

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *field = new OrvatInputField(
        orvatInputDecoration(QStringLiteral("搜索群成员"), {}, OrvatInputKind::Search));
    m_search = field->lineEdit();
    m_search->setObjectName(QStringLiteral("group_owner_search"));
    m_search->setAccessibleName(QStringLiteral("搜索群成员"));
    auto *searchRow = new QVBoxLayout;
    searchRow->setContentsMargins(16, 12, 16, 8);
    searchRow->addWidget(field);
    column->addLayout(searchRow);

    m_list = new GroupMemberPickList(GroupMemberPickMark::tag, body);
    m_list->setObjectName(QStringLiteral("group_owner_list"));
    m_list->setAccessibleName(QStringLiteral("群成员"));
    // The list gets bare pointers to the loader and the clock; the page keeps no owning handle to
    // either.
    m_list->setImageLoader(container.read(networkImageLoaderProvider).get());
    m_list->setClock(container.read(clockProvider).get());
    // Stretch 1 gives the list the spare height, which keeps the footer below it at its own size.
    column->addWidget(m_list, 1);

    auto *footer = new QWidget(body);
    auto *footerLayout = new QVBoxLayout(footer);
    footerLayout->setContentsMargins(16, 8, 16, 12);
    m_spinner = new OrvatImageSpinner(OrvatColors::brand, 18, footer);
    m_spinner->setObjectName(QStringLiteral("group_owner_loading"));
    footerLayout->addWidget(m_spinner, 0, Qt::AlignHCenter);
    m_footerButton = new QPushButton(footer);
    m_footerButton->setObjectName(QStringLiteral("group_owner_more"));
    OrvatTheme::applyButtonVariant(m_footerButton, OrvatButtonVariant::Text);
    footerLayout->addWidget(m_footerButton, 0, Qt::AlignHCenter);
    m_footerText = new OrvatLabel(footer);
    m_footerText->setObjectName(QStringLiteral("group_owner_end"));
    m_footerText->setFont(OrvatTextStyles::bodySmall.font());
    QPalette palette = m_footerText->palette();
    palette.setColor(QPalette::WindowText, OrvatTextStyles::bodySmall.color);
    m_footerText->setPalette(palette);
    m_footerText->setAlignment(Qt::AlignCenter);
    footerLayout->addWidget(m_footerText);
    column->addWidget(footer);

    auto *scaffold = new MineDetailScaffold(QStringLiteral("选择新群主"), body, nullptr, {}, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold);

    // textChanged also fires when the text is set from code, so filling the field that way
    // searches just as typing does.
    connect(m_search, &QLineEdit::textChanged, m_state, &GroupOwnerSelectionState::setSearchText);
    // One button serves both retry and load more; either way the click calls loadMore, and only
    // the caption differs.
    connect(m_footerButton, &QPushButton::clicked, m_state, &GroupOwnerSelectionState::loadMore);
    connect(m_list, &GroupMemberPickList::rowActivated, this, &GroupOwnerSelectionPage::choose);
    connect(m_state, &GroupOwnerSelectionState::changed, this, &GroupOwnerSelectionPage::render);
    if (UserDisplayNameData *names = userDisplayNameData(this))
        connect(names, &UserDisplayNameData::changed, this, &GroupOwnerSelectionPage::render);
    // Starting after the connections means a change emitted during start still reaches render. The
    // direct render call then draws the current state even if start emitted nothing.
    m_state->start();
    render();
}

GroupOwnerSelectionPage::~GroupOwnerSelectionPage() = default;

// Looks the id up in the state's current members, so an id that is no longer among them emits
// nothing. The member emitted is the state's own entry, not the profile-adjusted copy that render
// displays.
void GroupOwnerSelectionPage::choose(qint64 userId)
{
    if (!m_state->canChoose())
        return;
    for (const ChatGroupMember &member : m_state->members()) {
        if (member.userId == userId) {
            // Returning right after the emit gives one answer per call and leaves the loop once
            // the receivers have run.
            emit chosen(member);
            return;
        }
    }
}

// Rebuilds every row and the footer from the state, so it can be called at any time and repeated
// without harm.
void GroupOwnerSelectionPage::render()
{
    QList<GroupMemberPickRow> rows;
    for (const ChatGroupMember &member : m_state->members()) {
        // Name, avatar and ids come from the profile provider's copy, while the tag below reads
        // the role from the state's member.
        const ChatGroupMember shown = m_container.read(chatMemberProfileProvider(member));
        UserNameQuery query;
        query.userId = QString::number(shown.userId);
        // The second id joins the query only when it has a value, so an empty string is not passed
        // on as an id.
        if (!shown.imUserId.isEmpty())
            query.imUserId = shown.imUserId;
        // Only the exact role "admin" gets the administrator tag; every other value falls back to
        // the plain member tag.
        rows.append({shown.userId, userName(this, shown.nickname, query), shown.avatarUrl,
                     member.role == QLatin1String("admin") ? QStringLiteral("管理员")
                                                           : QStringLiteral("群成员"),
                     false});
    }
    m_list->pickModel()->setRows(std::move(rows));

    using Footer = GroupOwnerSelectionState::Footer;
    const Footer footer = m_state->footer();
    // Exactly one of the three footer widgets is left unhidden: loading gives the spinner, retry
    // or loadMore the button, and any other value the text line. With retry, for example, button
    // is true, so the spinner and the line are hidden.
    m_spinner->setVisible(footer == Footer::loading);
    const bool button = footer == Footer::retry || footer == Footer::loadMore;
    m_footerButton->setVisible(button);
    m_footerText->setVisible(!button && footer != Footer::loading);
    // While loading, the text goes to the hidden label, where it does not show.
    if (button)
        m_footerButton->setText(m_state->footerText());
    else
        m_footerText->setText(m_state->footerText());
}

} // namespace orvat
