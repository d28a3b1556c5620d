/*
 * Provides the server replies and routes on which the post detail tests run. The constructor
 * registers default answers for post 7, builds the app with a detail route and a profile route,
 * and opens the location once the test's prepare callback has had its chance to replace those
 * answers. The JSON builders make the bodies, with times counted back from a fixed moment so that
 * relative times and snapshots do not drift. The remaining methods read the page through detail()
 * and return an empty or false result while there is no page.
 */
#include "post_detail_screen.h"

#include "app/api/companion/companion_providers.h"
#include "app/pages/post_detail/post_detail_list.h"
#include "app/viewmodels/post_detail/post_comment_thread.h"
#include "app/viewmodels/post_detail/post_detail_state.h"

#include <QLabel>

namespace orvat::test {

namespace {

// Overrides the companion status provider with a default status, so that the page does not ask a
// real source for it.
QCoro::Task<CompanionStatus> companionOff()
{
    co_return CompanionStatus{};
}

// Counts back from a constant instead of the system time: 30 gives 15:00 UTC on the same day. The
// constant has to agree with the screen's clock, or the ages shown would be wrong.
QString isoMinutesAgo(int minutes)
{
    const QDateTime now(QDate(2026, 12, 16), QTime(15, 30), Qt::UTC);
    return now.addSecs(-60LL * minutes).toString(Qt::ISODate);
}

} // namespace

// The post has no assets, yet the page still lists a media row for it. Tests rely on the like
// count of 3.
nlohmann::json detailPost(qint64 id, qint64 authorId, qint64 comments)
{
    return {{"id", id},
            {"post_type", "personal"},
            {"author", {{"id", authorId}, {"display_name", "山野"}, {"avatar_url", ""}}},
            {"title", "周末城市漫步"},
            {"content", "沿着河边走了一圈。"},
            {"content_preview", "沿着河边"},
            {"asset_count", 0},
            {"assets", nlohmann::json::array()},
            {"like_count", 3},
            {"comment_count", comments},
            {"published_at", isoMinutesAgo(30).toStdString()},
            {"viewer", {{"is_liked", false}, {"is_bookmarked", false}}}};
}

// User 42 is the viewer and is named 我. The replies are empty and their count is 0, so a caller
// that needs a root with replies has to set these itself.
nlohmann::json detailComment(qint64 id, qint64 authorId, const char *text, int minutesAgo,
                             std::optional<qint64> parentId)
{
    nlohmann::json comment = {
        {"id", id},
        {"author", {{"id", authorId}, {"display_name", authorId == 42 ? "我" : "林间晚风"}}},
        {"content", text},
        {"like_count", 0},
        {"reply_count", 0},
        {"created_at", isoMinutesAgo(minutesAgo).toStdString()},
        {"replies", nlohmann::json::array()}};
    // Without a parent the key is left out altogether, not sent as null.
    if (parentId)
        comment["parent_id"] = *parentId;
    return comment;
}

nlohmann::json commentPage(const nlohmann::json &items, bool hasMore, qint64 commentCount)
{
    nlohmann::json page = {{"items", items}, {"has_more", hasMore}};
    // A cursor accompanies has_more; the last page sends an explicit null.
    page["next_cursor"] = hasMore ? nlohmann::json("c2") : nlohmann::json(nullptr);
    // Negative means that the page carries no count, and the header then keeps the post's number.
    // Zero is a real count and is sent.
    if (commentCount >= 0)
        page["comment_count"] = commentCount;
    return page;
}

PostDetailScreen::PostDetailScreen(const QString &location,
                                   std::function<void(PostDetailScreen &)> prepare, QSize size)
{
    // Registered before open(), because the page starts its reads as soon as it is built.
    server.on("GET", QStringLiteral("/api/v2/posts/7"), FakeReply::envelope(detailPost(7, 11)));
    server.on("GET", QStringLiteral("/api/v2/posts/7/comments"),
              FakeReply::envelope(commentPage(nlohmann::json::array(
                  {detailComment(1, 12, "第一条", 5), detailComment(2, 13, "第二条", 10)}))));
    server.on("POST", QStringLiteral("/api/v1/posts/7/view-events"),
              FakeReply::envelope(nlohmann::json::object()));
    server.on("GET", QStringLiteral("/api/v1/message-center/summary"),
              FakeReply::envelope({{"system_message_unread_count", 0}}));
    build(
        {companionStatusProvider.overrideWith([](Ref) { return companionOff(); })},
        [](ProviderContainer &c) {
            return std::vector<RouteEntry>{
                Route{.path = QStringLiteral("/posts/:post_id"),
                      .builder =
                          [&c](const RouteState &state) {
                              bool ok = false;
                              const qint64 id = state.pathParameter(QStringLiteral("post_id"))
                                                    .value_or(QString())
                                                    .toLongLong(&ok);
                              bool commentOk = false;
                              const qint64 comment =
                                  state.queryParameter(QStringLiteral("comment_id"))
                                      .value_or(QString())
                                      .toLongLong(&commentOk);
                              // toLongLong() clears its flag for a missing or non-numeric value.
                              // The post id then becomes 0, while a bad comment id becomes no
                              // target at all: "comment_id=301" gives 301 and "comment_id=x" gives
                              // nullopt.
                              return new PostDetailPage(c, ok ? id : 0,
                                                        commentOk ? std::optional<qint64>(comment)
                                                                  : std::nullopt);
                          }},
                Route{.path = QStringLiteral("/users/:user_id/profile"),
                      .builder =
                          [](const RouteState &state) {
                              auto *label = new QLabel(state.uri);
                              // The sheet tests find this label by its name and open the comments
                              // from it.
                              label->setObjectName(QStringLiteral("profile-page"));
                              return label;
                          }},
            };
        },
        size);
    open(location, [&] {
        // Calling an empty std::function throws, and the default argument is empty.
        if (prepare)
            prepare(*this);
    });
}

std::vector<PostDetailRow::Kind> PostDetailScreen::kinds() const
{
    std::vector<PostDetailRow::Kind> out;
    if (PostDetailPage *page = detail()) {
        // Reads the list's model and not its widgets, so rows scrolled out of view are included.
        for (const PostDetailRow &row : page->list()->rows())
            out.push_back(row.kind);
    }
    return out;
}

QList<PostDetailRowWidget *> PostDetailScreen::shownRows() const
{
    PostDetailPage *page = detail();
    return page ? page->list()->rowWidgets() : QList<PostDetailRowWidget *>();
}

bool PostDetailScreen::waitForComments()
{
    // Looks at the page's state, not at its widgets. Callers therefore settle() before they read
    // rows from the screen.
    return waitFor([this] {
        PostDetailPage *page = detail();
        return page && page->state().post() && !page->state().thread().loading();
    });
}

} // namespace orvat::test
