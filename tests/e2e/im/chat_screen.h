#pragma once

// The Messages page's chats list and an open chat, as the roads read them:
// the lists' spoken rows, opening a chat by its title and the open chat's
// timeline. The application module is loaded at run time, so its widgets are
// reached through Qt's own classes and their object names.

#include <QAbstractItemView>
#include <QModelIndex>
#include <QString>
#include <QStringList>
#include <string>

namespace orvat::e2e {

class ChatScreen
{
public:
    explicit ChatScreen(QWidget *window)
        : m_window(window)
    {}

    // The named list when it is shown, else null.
    QAbstractItemView *visibleList(const QString &name) const;

    // The chats list's conversation row whose spoken text starts with `title`.
    QModelIndex chatRow(const QString &title) const;
    // The spoken text of every chats-list row, one per line, for a failure's message.
    std::string chatsListed() const;
    // Clicks that row; false when it is not listed.
    bool openChat(const QString &title) const;

    // The open chat's timeline and the spoken text of its rows, oldest first.
    QAbstractItemView *timeline() const;
    QStringList rows() const;
    bool lastRowContains(const QString &text) const;
    bool anyRowContains(const QString &text) const;
    // The newest rows, one per line, for a failure's message.
    std::string tail(int count = 3) const;

private:
    QWidget *m_window;
};

} // namespace orvat::e2e
