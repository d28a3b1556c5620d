/*
 * Acts as one logged-in client by calling the IM service directly, without a network. The
 * constructor opens a connection and logs in on it, pushed events collect in m_events through the
 * callback, and later calls reuse that connection until the destructor closes it.
 */
#include "standin_im_device.h"

#include "imsdk/model/model_keys.h"

#include <chrono>

namespace orvat::test {

StandinImDevice::StandinImDevice(ImSimService &im, const QString &imUserId)
    : m_im(im)
{
    // The callback holds this, so the object must stay at its address while the connection is
    // open.
    m_connection = im.openConnection(
        [this](const QString &event, const Json &data) { m_events.emplace_back(event, data); },
        QStringLiteral("test device"));
    Json login = Json::object();
    login["sdk_app_id"] = im.config().sdkAppId;
    login["user_id"] = imUserId.toStdString();
    login["user_sig"] = im.issueUserSig(imUserId, std::chrono::hours(1)).toStdString();
    // A refused login does not throw; it only shows in loggedIn().
    m_loggedIn = im.handle(m_connection, QStringLiteral("login"), login).code == 0;
}

StandinImDevice::~StandinImDevice()
{
    m_im.closeConnection(m_connection);
}

// Collects pages of up to 100: 230 conversations take three calls when pages are full. A failed
// call ends the loop and returns what was gathered so far.
Json StandinImDevice::conversations()
{
    Json all = Json::array();
    std::string next = "0";
    for (;;) {
        Json page = Json::object();
        page["next_seq"] = next;
        page["count"] = 100;
        const SimReply reply =
            m_im.handle(m_connection, QStringLiteral("getConversationList"), page);
        if (reply.code != 0)
            return all;
        for (const Json &conversation : reply.data[imkeys::page::conversationList])
            all.push_back(conversation);
        if (reply.data[imkeys::page::isFinished].get<bool>())
            return all;
        next = reply.data[imkeys::page::nextSeq].get<std::string>();
    }
}

std::vector<Json> StandinImDevice::events(const QString &kind) const
{
    std::vector<Json> found;
    for (const auto &[event, data] : m_events) {
        if (event == kind)
            found.push_back(data);
    }
    return found;
}

} // namespace orvat::test
