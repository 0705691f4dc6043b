#pragma once
// One mail transfer on a thread of its own. QThread::finished arrives on the
// thread of whoever connected to it with a receiver there.

#include "mailtransport.h"

#include <QThread>

#include <atomic>

namespace quillet::mail {

class MailJob : public QThread {
    Q_OBJECT
public:
    MailJob(ServerSettings server, Message message)
        : m_server(std::move(server)), m_message(std::move(message)) {}
    // Valid once finished.
    const Outcome &outcome() const { return m_outcome; }
    void cancel() { m_cancel = true; }

protected:
    void run() override { m_outcome = send(m_server, m_message, &m_cancel); }

private:
    ServerSettings m_server;
    Message m_message;
    Outcome m_outcome;
    std::atomic_bool m_cancel{false};
};

} // namespace quillet::mail
