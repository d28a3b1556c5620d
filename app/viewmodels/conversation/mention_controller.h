#pragma once

#include "app/models/im/im_mention_entity.h"
#include "app/utils/text_editing_value.h"

#include <QList>
#include <QObject>
#include <QString>
#include <optional>

namespace orvat {

// The mention being typed: the at sign at `start`, the caret at `end`, the
// text between them as `keyword`. Offsets are UTF-16 code units.
struct ConversationMentionQuery
{
    int start = 0;
    int end = 0;
    QString keyword;

    friend bool operator==(const ConversationMentionQuery &,
                           const ConversationMentionQuery &) = default;
};

// What a send takes from the composer: the text trimmed at both ends and the
// mentions that still read correctly, placed relative to that text.
struct ConversationMentionPayload
{
    QString text;
    QList<ImMentionEntity> mentions;

    friend bool operator==(const ConversationMentionPayload &,
                           const ConversationMentionPayload &) = default;
};

// A group member the user may mention. A group member record maps onto it
// field by field; `role` is "owner", "admin" or anything else.
struct ConversationMentionCandidate
{
    qint64 userId = 0;
    QString nickname;
    QString role;
    QString avatarUrl;
    QString imUserId;

    // Only members with a user id, an IM id and a name can be mentioned.
    bool isMentionable() const
    {
        return userId > 0 && !imUserId.trimmed().isEmpty() && !nickname.trimmed().isEmpty();
    }

    friend bool operator==(const ConversationMentionCandidate &,
                           const ConversationMentionCandidate &) = default;
};

// The text rules behind the composer's mentions, free of any widget.

// Whether the text at the mention's place reads "@" and its name.
bool mentionReadsIn(const QString &text, const ImMentionEntity &mention);

// The mention typed at a collapsed caret: the nearest "@" or "＠" before it
// with no space, tab or line break in between, itself at the start or after
// one of those. None when the caret sits inside or at the end of a mention.
std::optional<ConversationMentionQuery> mentionQueryAt(const QString &text,
                                                       const TextSelection &selection,
                                                       const QList<ImMentionEntity> &mentions);

// The mentions after an edit from `before` to `after`: the changed span lies
// between the common prefix and the common suffix; mentions before it stay,
// those after it move, those it touches go, and only mentions that still read
// "@" and their name survive.
QList<ImMentionEntity> reconcileMentions(const QString &before, const QString &after,
                                         const QList<ImMentionEntity> &mentions);

ConversationMentionPayload mentionPayload(const QString &text,
                                          const QList<ImMentionEntity> &mentions);

// The mentions to draw in the mention style: in order, reading correctly, and
// not overlapping the one drawn before.
QList<ImMentionEntity> highlightedMentions(const QString &text,
                                           const QList<ImMentionEntity> &mentions);

// The text being composed, with its selection and the mentions in it. Every
// change of the value reconciles the mentions, so an edit inside a mention
// turns it back into plain text and edits before it move it.
class ConversationMentionController : public QObject
{
    Q_OBJECT
public:
    explicit ConversationMentionController(QObject *parent = nullptr);

    const TextEditingValue &value() const { return m_value; }
    const QString &text() const { return m_value.text; }
    // Sorted by start.
    const QList<ImMentionEntity> &mentions() const { return m_mentions; }

    // The caret goes to the end when the selection does not fit the text.
    void setValue(TextEditingValue value);
    // The caret goes to the end.
    void setText(const QString &text);
    void clear() { setText({}); }

    std::optional<ConversationMentionQuery> activeQuery() const;
    // Replaces the active query with "@" and the candidate's nickname (and a
    // space unless a boundary follows). False, with nothing changed, without a
    // query or for a candidate that cannot be mentioned.
    bool selectMention(const ConversationMentionCandidate &candidate);
    ConversationMentionPayload payload() const;
    QList<ImMentionEntity> highlights() const { return highlightedMentions(text(), m_mentions); }

signals:
    // The text, the selection or the mentions changed.
    void changed();

private:
    TextEditingValue m_value;
    QString m_lastReconciled;
    QList<ImMentionEntity> m_mentions;
};

} // namespace orvat
