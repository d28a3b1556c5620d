/*
 * Holds the table of collections and turns one entry into a page. The entry's kind selects the
 * body, which is placed in a scaffold under the entry's title. makeMineCollectionPage() is the
 * entry point to use, because it sends bookmarks to a page of their own before this class is
 * involved. The table is built once on first use, so references to its entries stay valid until
 * the program exits.
 */
#include "mine_collection_page.h"

#include "app/components/chat_group/chat_group_collection_body.h"
#include "app/components/common/bars/orvat_secondary_app_bar.h"
#include "app/components/common/buttons/orvat_icon_button.h"
#include "app/components/mine/mine_detail_scaffold.h"
#include "app/pages/bookmark_group/bookmark_groups_page.h"
#include "mine_collection_bodies.h"

#include <QVBoxLayout>

namespace orvat {

namespace {

// Turns the UTF-8 literals of the table into a config.
MineCollectionConfig config(const char *path, MineCollectionKind kind, const char *title,
                            const char *glyph, const char *emptyText)
{
    MineCollectionConfig c;
    c.path = QString::fromUtf8(path);
    // Derived from the path, which must be set first: "posts" gives "mine-posts".
    c.routeName = QStringLiteral("mine-") + c.path;
    c.kind = kind;
    c.title = QString::fromUtf8(title);
    c.glyph = QString::fromUtf8(glyph);
    c.emptyText = QString::fromUtf8(emptyText);
    return c;
}

} // namespace

const QList<MineCollectionConfig> &mineCollectionConfigs()
{
    // Each kind appears once, which the lookup below relies on. A new kind needs a row here and a
    // case in the page's constructor.
    static const QList<MineCollectionConfig> configs{
        config("posts", MineCollectionKind::posts, "我的动态", "文", ""),
        config("comments", MineCollectionKind::placeholder, "我的评论", "评", "还没有发表评论"),
        config("followed-creators", MineCollectionKind::followedCreators, "我的关注", "关",
               "还没有关注 UP 主"),
        config("groups", MineCollectionKind::chatGroups, "我的社群", "群", "还没有加入社群"),
        config("circles", MineCollectionKind::communities, "我的社区", "社", "还没有加入社区"),
        config("favorites", MineCollectionKind::bookmarks, "收藏夹", "藏", "还没有收藏内容"),
    };
    return configs;
}

const MineCollectionConfig &mineCollectionConfig(MineCollectionKind kind)
{
    for (const MineCollectionConfig &c : mineCollectionConfigs()) {
        if (c.kind == kind)
            return c;
    }
    // A kind without a row falls back to the last entry, now the bookmarks, so reordering the
    // table changes the fallback.
    return mineCollectionConfigs().last();
}

MineCollectionPage::MineCollectionPage(ProviderContainer &container, MineCollectionConfig config,
                                       QWidget *parent)
    : QWidget(parent)
    , m_config(std::move(config))
{
    // The parameter has been moved from, so everything from here on reads m_config.
    setObjectName(QStringLiteral("mine-collection-") + m_config.path);
    // Stays null for the other kinds, and so decides below whether the app bar gets a refresh
    // button.
    MinePostsBody *posts = nullptr;
    switch (m_config.kind) {
    case MineCollectionKind::posts:
        m_body = posts = new MinePostsBody(container);
        break;
    case MineCollectionKind::communities:
        m_body = new MineCommunitiesBody(container, m_config.glyph, m_config.emptyText);
        break;
    case MineCollectionKind::followedCreators:
        m_body = new MineCreatorsBody(container, m_config.glyph, m_config.emptyText);
        break;
    // The braces confine the local variables; without them the later case labels would jump past
    // their initialisation, which C++ rejects.
    case MineCollectionKind::chatGroups: {
        ChatGroupCollectionOptions options;
        options.emptyTitle = m_config.emptyText;
        auto *groups = new ChatGroupCollectionBody(container, options);
        groups->setReloadToken(0, false);
        m_body = groups;
        break;
    }
    case MineCollectionKind::bookmarks: // makeMineCollectionPage shows the groups instead
    case MineCollectionKind::placeholder:
        m_body = new MinePlaceholderBody(m_config.glyph, m_config.emptyText);
        break;
    }
    m_scaffold = new MineDetailScaffold(m_config.title, m_body, nullptr, {}, this);
    // The button can only be added once the scaffold exists, since the app bar belongs to it. With
    // the body as receiver, the connection ends when the body is destroyed.
    if (posts) {
        auto *refresh = new OrvatIconButton(OrvatGlyph::Refresh, QStringLiteral("刷新"));
        refresh->setObjectName(QStringLiteral("mine-posts-refresh"));
        connect(refresh, &QAbstractButton::clicked, posts, &MinePostsBody::refresh);
        m_scaffold->appBar()->addTrailingWidget(refresh);
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);
}

// Chooses between two unrelated page classes, hence the plain QWidget return type. The page has no
// parent yet, so the caller must give it one or delete it.
QWidget *makeMineCollectionPage(ProviderContainer &container, MineCollectionConfig config)
{
    if (config.kind == MineCollectionKind::bookmarks)
        return new BookmarkGroupsPage(container);
    return new MineCollectionPage(container, std::move(config));
}

} // namespace orvat
