/*
 * Tracks which parts of a text being edited are mentions, as entities with an offset and length in
 * UTF-16 units. Typing an at sign opens a query, selectMention replaces it with "@name" and
 * records the entity, and later edits through setValue shift or drop entities by comparing the new
 * text with m_lastReconciled. m_mentions therefore belongs to m_lastReconciled, and the two have
 * to change together. Readers check an entity against the text again before they send or highlight
 * it.
 */
#include "mention_controller.h"

#include <algorithm>

namespace orvat {

namespace {

bool isBoundary(QChar c)
{
    return c == u' ' || c == u'\n' || c == u'\t';
}

bool isAtSign(QChar c)
{
    // Accepts the full-width at sign U+FF20 as well, but only for opening a query; an inserted
    // mention gets a plain "@".
    return c == u'@' || c == QChar(0xFF20);
}

void sortByStart(QList<ImMentionEntity> &mentions)
{
    std::stable_sort(
        mentions.begin(), mentions.end(),
        [](const ImMentionEntity &a, const ImMentionEntity &b) { return a.offset < b.offset; });
}

TextSelection fitted(const TextSelection &selection, qsizetype length)
{
    // If either end is outside the text, the whole selection becomes a caret at the end: 0 to 5 in
    // a text of 3 units gives a caret at 3.
    const auto fits = [length](int offset) { return offset >= 0 && offset <= length; };
    if (!fits(selection.baseOffset) || !fits(selection.extentOffset))
        return TextSelection::collapsed(int(length));
    return selection;
}

} // namespace

bool mentionReadsIn(const QString &text, const ImMentionEntity &mention)
{
    // The length counts the "@" too, so "Bob" needs length 4. The range test comes before the text
    // is indexed below.
    if (mention.offset < 0 || mention.length != mention.name.size() + 1 ||
        mention.offset + mention.length > text.size()) {
        return false;
    }
    return text.at(mention.offset) == u'@' &&
           QStringView(text).mid(mention.offset + 1, mention.name.size()) == mention.name;
}

std::optional<ConversationMentionQuery> mentionQueryAt(const QString &text,
                                                       const TextSelection &selection,
                                                       const QList<ImMentionEntity> &mentions)
{
    if (selection.baseOffset < 0 || !selection.isCollapsed())
        return std::nullopt;
    const int caret = selection.baseOffset;
    if (caret > text.size())
        return std::nullopt;
    for (const ImMentionEntity &m : mentions) {
        // A caret inside a finished mention or right behind it opens no query; one directly before
        // its "@" is not blocked here.
        if (m.offset < caret && caret <= m.offset + m.length)
            return std::nullopt;
    }
    int at = caret - 1;
    // Walks left to the nearest at sign and gives up at a space, newline or tab. For "hi @bo" with
    // the caret at 6 it stops at 3, giving the query "bo" over 3 to 6.
    for (; at >= 0; --at) {
        const QChar c = text.at(at);
        if (isAtSign(c))
            break;
        if (isBoundary(c))
            return std::nullopt;
    }
    if (at < 0)
        return std::nullopt;
    // The at sign must start the text or follow a boundary, so "a@b" is not taken for a mention.
    if (at > 0 && !isBoundary(text.at(at - 1)))
        return std::nullopt;
    return ConversationMentionQuery{at, caret, text.mid(at + 1, caret - at - 1)};
}

QList<ImMentionEntity> reconcileMentions(const QString &before, const QString &after,
                                         const QList<ImMentionEntity> &mentions)
{
    // Treats the edit as one changed stretch between a common prefix and suffix. From "hi @Bob" to
    // "hey hi @Bob" the prefix is 1, the suffix 6 and the shift 4, so the mention moves from 3 to
    // 7.
    const qsizetype shortest = std::min(before.size(), after.size());
    qsizetype prefix = 0;
    while (prefix < shortest && before.at(prefix) == after.at(prefix))
        ++prefix;
    qsizetype suffix = 0;
    // Limited to what the prefix left over, so no unit is counted twice: from "aa" to "aaa" the
    // prefix takes 2 and the suffix stays 0.
    while (suffix < shortest - prefix &&
           before.at(before.size() - 1 - suffix) == after.at(after.size() - 1 - suffix)) {
        ++suffix;
    }
    const qsizetype changedEnd = before.size() - suffix;
    const qsizetype shift = after.size() - before.size();

    QList<ImMentionEntity> kept;
    for (const ImMentionEntity &m : mentions) {
        ImMentionEntity candidate = m;
        if (m.offset + m.length <= prefix) {
            // before the edit
        } else if (m.offset >= changedEnd) {
            candidate = m.shifted(shift);
        } else {
            // The edit reached into this mention, so it is dropped and its characters stay as
            // ordinary text.
            continue;
        }
        if (mentionReadsIn(after, candidate))
            kept.append(candidate);
    }
    sortByStart(kept);
    return kept;
}

ConversationMentionPayload mentionPayload(const QString &text,
                                          const QList<ImMentionEntity> &mentions)
{
    // Counts the same whitespace that trimmed() removes, so offsets can be moved by it. For "
    // @Bob " it is 2, the sent text is "@Bob" and the mention moves from 2 to 0.
    qsizetype leading = 0;
    while (leading < text.size() && text.at(leading).isSpace())
        ++leading;
    ConversationMentionPayload payload;
    payload.text = text.trimmed();
    const qsizetype end = leading + payload.text.size();
    for (const ImMentionEntity &m : mentions) {
        if (m.offset >= leading && m.offset + m.length <= end && mentionReadsIn(text, m))
            payload.mentions.append(m.shifted(-leading));
    }
    return payload;
}

QList<ImMentionEntity> highlightedMentions(const QString &text,
                                           const QList<ImMentionEntity> &mentions)
{
    QList<ImMentionEntity> shown;
    qsizetype previousEnd = 0;
    for (const ImMentionEntity &m : mentions) {
        // Expects the mentions sorted by offset, as the controller keeps them; of two that
        // overlap, the earlier one wins.
        if (!mentionReadsIn(text, m) || m.offset < previousEnd)
            continue;
        shown.append(m);
        previousEnd = m.offset + m.length;
    }
    return shown;
}

ConversationMentionController::ConversationMentionController(QObject *parent)
    : QObject(parent)
{
    m_value.selection = TextSelection::collapsed(0);
}

void ConversationMentionController::setValue(TextEditingValue value)
{
    // Fitted before the comparison, so a selection that ends up the same as the held one emits no
    // signal.
    value.selection = fitted(value.selection, value.text.size());
    if (value == m_value)
        return;
    m_value = std::move(value);
    // A pure caret move skips this and leaves the mentions as they are.
    if (m_value.text != m_lastReconciled) {
        m_mentions = reconcileMentions(m_lastReconciled, m_value.text, m_mentions);
        m_lastReconciled = m_value.text;
    }
    emit changed();
}

void ConversationMentionController::setText(const QString &text)
{
    // Takes the same path as typing, so mentions outside the changed stretch survive.
    setValue({text, TextSelection::collapsed(int(text.size())), {}});
}

std::optional<ConversationMentionQuery> ConversationMentionController::activeQuery() const
{
    return mentionQueryAt(m_value.text, m_value.selection, m_mentions);
}

bool ConversationMentionController::selectMention(const ConversationMentionCandidate &candidate)
{
    const std::optional<ConversationMentionQuery> query = activeQuery();
    if (!query || !candidate.isMentionable())
        return false;
    const QString name = candidate.nickname.trimmed();
    const QString mentionText = QLatin1Char('@') + name;
    const QString &old = m_value.text;
    // A space is added only when no boundary follows, which keeps later typing apart from the name
    // without doubling a space.
    const bool boundaryFollows = query->end < old.size() && isBoundary(old.at(query->end));
    const QString inserted = boundaryFollows ? mentionText : mentionText + QLatin1Char(' ');
    // How far later mentions move: replacing "@bo" (3 units) with "@Bob " (5) gives 2.
    const qsizetype delta = inserted.size() - (query->end - query->start);

    QList<ImMentionEntity> mentions;
    for (const ImMentionEntity &m : m_mentions) {
        if (m.offset + m.length <= query->start)
            mentions.append(m);
        else if (m.offset >= query->end)
            mentions.append(m.shifted(delta));
    }
    // The length leaves out the added space, as mentionReadsIn requires exactly "@" plus the name.
    mentions.append(ImMentionEntity{candidate.userId, candidate.imUserId.trimmed(), name,
                                    query->start, mentionText.size()});
    sortByStart(mentions);

    QString text = old;
    text.replace(query->start, query->end - query->start, inserted);
    // Set directly instead of through setValue: the offsets are already right for the new text,
    // and a comparison with the old text would not know the new mention.
    m_mentions = mentions;
    m_lastReconciled = text;
    m_value = {text, TextSelection::collapsed(int(query->start + inserted.size())), {}};
    emit changed();
    return true;
}

ConversationMentionPayload ConversationMentionController::payload() const
{
    return mentionPayload(m_value.text, m_mentions);
}

} // namespace orvat
