#pragma once

#include <QList>
#include <QString>
#include <QWidget>

namespace orvat {

class MineDetailScaffold;
class ProviderContainer;

enum class MineCollectionKind {
    posts,
    bookmarks,
    communities,
    followedCreators,
    chatGroups,
    placeholder
};

// One of the user's own collections as its route shows it.
struct MineCollectionConfig
{
    QString path;      // under "/mine"
    QString routeName; // "mine-" + path
    MineCollectionKind kind = MineCollectionKind::placeholder;
    QString title;
    QString glyph;     // the empty state's icon
    QString emptyText; // empty for posts: its tabs have their own texts
};

// The six collections, in route order.
const QList<MineCollectionConfig> &mineCollectionConfigs();
const MineCollectionConfig &mineCollectionConfig(MineCollectionKind kind);

// The page of one collection: the app bar with back ("返回"; the posts page
// also "刷新") over the collection's body.
class MineCollectionPage : public QWidget
{
    Q_OBJECT
public:
    MineCollectionPage(ProviderContainer &container, MineCollectionConfig config,
                       QWidget *parent = nullptr);

    const MineCollectionConfig &config() const { return m_config; }
    MineDetailScaffold *scaffold() const { return m_scaffold; }
    QWidget *body() const { return m_body; }

private:
    MineCollectionConfig m_config;
    MineDetailScaffold *m_scaffold = nullptr;
    QWidget *m_body = nullptr;
};

// The page a collection's route shows: for bookmarks the bookmark groups
// overview, which stands in the collection page's place; otherwise a
// MineCollectionPage.
QWidget *makeMineCollectionPage(ProviderContainer &container, MineCollectionConfig config);

} // namespace orvat
