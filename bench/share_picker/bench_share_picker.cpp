// One keystroke in the share picker's search: both tabs' models narrowed at
// once, over 1 000 conversations (a third of them groups) and 5 000 friends,
// built with the functions the recipient providers use. A keystroke is
// what the page does on a text change: each model runs the search and
// resets. The queries walk through typing and deleting a name, one
// character at a time, so every step sees a different text.
#include "app/pages/share_chat/share_recipient_list_view.h"
#include "app/viewmodels/share_chat/share_chat_recipients.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

using namespace orvat;

namespace {

constexpr int kConversations = 1000;
constexpr int kFriends = 5000;

QList<ChatShareRecipient> chats()
{
    QList<ImConversation> list;
    ChatGroupConversationProfiles profiles;
    for (int i = 0; i < kConversations; ++i) {
        ImConversation c;
        const bool group = i % 3 == 0;
        c.key = {group ? ImConversationKind::group : ImConversationKind::c2c,
                 group ? QStringLiteral("@TGS#%1").arg(100000 + i)
                       : QStringLiteral("im_user_%1").arg(i)};
        c.title = group ? QStringLiteral("读书会第%1组").arg(i) : QStringLiteral("用户%1").arg(i);
        c.avatarUrl = QStringLiteral("https://cdn.example.test/a/%1.png").arg(i);
        if (group) {
            ChatGroupSummary profile;
            profile.id = 5000 + i;
            profile.name = QStringLiteral("Reading Club %1 读书会").arg(i);
            profiles.insert(c.key.targetId, profile);
        }
        list.append(c);
    }
    FriendRemarkState remarks;
    for (int i = 1; i < kConversations; i += 7)
        remarks.remarks.insert(QStringLiteral("im_user_%1").arg(i),
                               QStringLiteral("老同学%1").arg(i));
    return chatShareRecipients(list, remarks, &profiles);
}

QList<ChatShareRecipient> friends()
{
    QList<FriendSummary> list;
    for (int i = 0; i < kFriends; ++i) {
        FriendSummary f;
        f.friendUserId = 10000 + i;
        f.imUserId = QStringLiteral("im_friend_%1").arg(i);
        f.nickname =
            i % 2 ? QStringLiteral("晴天小熊%1").arg(i) : QStringLiteral("Maple Leaf %1").arg(i);
        f.handle = i % 5 ? QStringLiteral("SORV_%1").arg(i) : QString();
        f.publicUserCode = QStringLiteral("SV%1").arg(900000 + i);
        list.append(f);
    }
    return friendShareRecipients(list, {});
}

QStringList keystrokes()
{
    const QString typed = QStringLiteral("maple leaf 4");
    QStringList texts;
    for (int i = 1; i <= typed.size(); ++i)
        texts.append(typed.left(i));
    for (int i = typed.size() - 1; i >= 0; --i)
        texts.append(typed.left(i));
    texts.append(QStringLiteral("熊"));
    texts.append(QStringLiteral("熊4"));
    texts.append(QStringLiteral("sv9001"));
    texts.append(QString());
    return texts;
}

void BM_OneKeystroke(benchmark::State &state)
{
    ShareRecipientModel chatModel;
    ShareRecipientModel friendModel;
    chatModel.setRecipients(chats());
    friendModel.setRecipients(friends());
    const QStringList texts = keystrokes();
    qsizetype step = 0;
    qint64 shown = 0;
    for (auto _ : state) {
        const QString &text = texts[step++ % texts.size()];
        chatModel.setQuery(text);
        friendModel.setQuery(text);
        shown += chatModel.rowCount() + friendModel.rowCount();
    }
    benchmark::DoNotOptimize(shown);
    state.counters["rows"] = double(chats().size() + friends().size());
}
BENCHMARK(BM_OneKeystroke)->Unit(benchmark::kMillisecond);

// The once-per-list work a keystroke is spared: folding every row's text.
void BM_BuildSearch(benchmark::State &state)
{
    const QList<ChatShareRecipient> all = chats() + friends();
    for (auto _ : state) {
        ShareRecipientSearch search(all);
        benchmark::DoNotOptimize(search.size());
    }
}
BENCHMARK(BM_BuildSearch)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
