/*
 * Checks that a creator card shows the signed-in user's current name and avatar when the card is
 * their own, and the card's own data otherwise. Each container overrides two inputs, the tokens
 * that the session starts with and the current user. The profile provider is then read for a given
 * card, so cases can make the two inputs agree, disagree or be absent. The last test changes the
 * user while a listener is attached and then lets the provider go.
 */
#include "app/managers/ov_current_user_controller.h"
#include "app/session/session_store.h"
#include "app/stores/creator/creator_display_profile.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

// The signed-in user as a test sets it.
class ScriptedCurrentUser : public OVCurrentUserController
{
public:
    explicit ScriptedCurrentUser(std::optional<OVUser> user)
        : m_initial(std::move(user))
    {}
    // Goes through setState, so providers that depend on the current user are told about the
    // change; m_initial is left alone and only supplies the first state.
    void set(std::optional<OVUser> user) { setState(std::move(user)); }

protected:
    std::optional<OVUser> build() override { return m_initial; }

private:
    std::optional<OVUser> m_initial;
};

// The creator flag is derived from the presence of an id, so these users never claim to be
// creators without one.
OVUser user(const char *id, std::optional<QString> creatorId, std::optional<QString> nickname,
            std::optional<QString> avatarUrl)
{
    OVUser::Fields fields;
    fields.id = QString::fromLatin1(id);
    fields.status = QStringLiteral("normal");
    fields.nickname = std::move(nickname);
    fields.avatarUrl = std::move(avatarUrl);
    fields.creator = creatorId.has_value();
    fields.creatorId = std::move(creatorId);
    return OVUser(std::move(fields));
}

// The old name and avatar differ from the user's, which makes it visible which source a shown card
// was drawn from.
CreatorSummary card(qint64 id)
{
    CreatorSummary summary;
    summary.id = id;
    summary.displayName = QStringLiteral("旧名");
    summary.avatarUrl = QStringLiteral("https://img/old.png");
    summary.followerCount = 12;
    return summary;
}

// A null user id stands for a session store that starts without tokens.
std::optional<AuthTokenSnapshot> signedInAs(const char *userId)
{
    if (!userId)
        return std::nullopt;
    return AuthTokenSnapshot{QStringLiteral("t"), QStringLiteral("r"), QStringLiteral("entry_home"),
                             QString::fromLatin1(userId)};
}

// The optional handle shares the very controller that the container serves, so a test can change
// the user after the container has been built.
ProviderContainer worldOf(std::optional<OVUser> current, const char *storeUserId,
                          std::shared_ptr<ScriptedCurrentUser> *handle = nullptr)
{
    auto scripted = std::make_shared<ScriptedCurrentUser>(std::move(current));
    if (handle)
        *handle = scripted;
    return ProviderContainer({initialAuthTokensProvider.overrideWithValue(signedInAs(storeUserId)),
                              ovCurrentUserProvider.overrideWith([scripted] { return scripted; })});
}

TEST(CreatorDisplayProfile, ShowsTheUsersOwnNameAndAvatarOnlyOnTheirOwnCard)
{
    const OVUser me = user("42", QStringLiteral("5"), QStringLiteral("新名"),
                           QStringLiteral("https://img/me.png"));
    // Starts from the card so that the other fields, such as the 12 followers, are expected to
    // come through untouched.
    CreatorSummary mine = card(5);
    mine.displayName = QStringLiteral("新名");
    mine.avatarUrl = QStringLiteral("https://img/me.png");
    // A user without an avatar blanks the card's picture; the old one must not be used as a
    // fallback.
    CreatorSummary mineWithoutAvatar = mine;
    mineWithoutAvatar.avatarUrl = QString();

    struct Case
    {
        std::optional<OVUser> current;
        const char *storeUserId;
        qint64 cardId;
        CreatorSummary shown;
        const char *label;
    };
    // The creator id has to equal the card's id as a decimal number once trimmed: " 5 " matches
    // card 5, but "05x" does not. A store that names nobody does not prevent the match, whereas
    // one naming user 7 does, since the current user is still 42 and belongs to the previous
    // session.
    const Case cases[] = {
        {me, "42", 5, mine, "own card"},
        {me, nullptr, 5, mine, "the store names nobody"},
        {user("42", QStringLiteral(" 5 "), QStringLiteral("新名"),
              QStringLiteral("https://img/me.png")),
         "42", 5, mine, "a padded creator id"},
        {user("42", QStringLiteral("5"), QStringLiteral("新名"), std::nullopt), "42", 5,
         mineWithoutAvatar, "no avatar of the user's own"},
        {me, "42", 6, card(6), "another creator's card"},
        {me, "7", 5, card(5), "the store has switched to another user"},
        {std::nullopt, "42", 5, card(5), "no current user"},
        {user("42", std::nullopt, QStringLiteral("新名"), std::nullopt), "42", 5, card(5),
         "the user is no creator"},
        {user("42", QStringLiteral("05x"), QStringLiteral("新名"), std::nullopt), "42", 5, card(5),
         "a creator id that is no decimal of the card"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // A new container for each case keeps state cached under one pair of inputs from reaching
        // the next.
        ProviderContainer container = worldOf(c.current, c.storeUserId);
        EXPECT_EQ(container.read(creatorDisplayProfileProvider(card(c.cardId))), c.shown);
    }
}

TEST(CreatorDisplayProfile, FollowsTheUsersRenameAndEndsWithItsLastWatcher)
{
    std::shared_ptr<ScriptedCurrentUser> current;
    ProviderContainer container = worldOf(
        user("42", QStringLiteral("5"), QStringLiteral("新名"), std::nullopt), "42", &current);
    QStringList names;
    // Keeps the provider alive between reads, so the changes below reach a live instance.
    auto watching =
        container.listen(creatorDisplayProfileProvider(card(5)),
                         [&](const CreatorSummary &shown) { names.append(shown.displayName); });
    EXPECT_EQ(container.read(creatorDisplayProfileProvider(card(5))).displayName,
              QStringLiteral("新名"));

    current->set(user("42", QStringLiteral("5"), QStringLiteral("又一个名字"), std::nullopt));
    // Exactly one entry also shows that the listener hears changes only, and was not called with
    // the name already on display.
    EXPECT_EQ(names, QStringList{QStringLiteral("又一个名字")});

    // The user signs out: their own card shows the creator's data again.
    current->set(std::nullopt);
    EXPECT_EQ(names.last(), QStringLiteral("旧名"));

    watching.close();
    // The provider is released by queued work after its last listener closes, so the events must
    // run before its absence can be checked.
    test::drainEvents();
    EXPECT_FALSE(container.exists(creatorDisplayProfileProvider(card(5))));
}

} // namespace
