// ImapFaultProxy: a proxy on 127.0.0.1 in front of an IMAP server that misbehaves on demand (stalls, wrong tags, endless lines, floods, trickles).
#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zym::test {

// Passes each connection through to the server (a DovecotTestServer, say) byte for byte until the
// client sends a command line holding the plan's trigger; from then on that connection's answers
// go wrong as the plan says, and so does every connection made afterwards while the plan stands.
// An empty trigger spoils connections from their greeting on. The proxy works on threads of its
// own, so a client in the test's thread may block on it.
class ImapFaultProxy {
public:
    enum class Fault {
        None,              // pass everything through
        Stall,             // say nothing more, keep the connection open
        WrongTags,         // the server's answers, with tags of commands nobody sent
        EndlessLine,       // one line that never ends, as fast as the client takes it
        ContinuationFlood, // "+" lines without end
        UntaggedFlood,     // "* OK" lines without end
        Trickle,           // the server's answers, one byte every tricklePauseMsecs
        HugeLiteral,       // a FETCH answer announcing a literal of 2,000,000,000 bytes, then sending them
        FakeExpunge,       // "* 1 EXPUNGE" once, as if another program had removed a message, then all passes
        EndsOnText,        // the server's answers pass until they hold the trigger (a message's text, say): then
                           // the connection ends, as with a server that fails on one message; every
                           // connection passes again until the text comes
    };
    struct Plan {
        Fault fault = Fault::None;
        QByteArray trigger; // a text of the client's command line, without case ("UID FETCH"); with
                            // EndsOnText a text of the server's answers, with case
        int tricklePauseMsecs = 2000;
    };

    ImapFaultProxy(QString serverHost, int serverPort);
    ~ImapFaultProxy();
    ImapFaultProxy(const ImapFaultProxy &) = delete;
    ImapFaultProxy &operator=(const ImapFaultProxy &) = delete;

    // Listens on a free port of 127.0.0.1; false with the reason when it cannot.
    bool start(QString *error = nullptr);
    // Closes every connection and stops listening.
    void stop();

    void setPlan(const Plan &plan);
    Plan plan() const;

    int port() const { return m_port; }
    // "127.0.0.1:<port>", as the ExchangeServerName setting gives it.
    QString server() const;
    // Connections taken so far, and those a fault has spoilt.
    int connections() const { return m_connections.load(); }
    int spoiltConnections() const { return m_spoilt.load(); }
    // The bytes the proxy itself made up and sent (endless lines, floods).
    qint64 madeUpBytes() const { return m_madeUp.load(); }
    // The lines clients have sent so far (commands, and the text of any message they sent) that
    // hold the text, without case: how often a command was sent.
    int linesHolding(const QByteArray &text) const;

private:
    void acceptLoop();
    void serve(int client);
    bool triggered(const QByteArray &line) const;

    QString m_serverHost;
    int m_serverPort;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_connections{0};
    std::atomic<int> m_spoilt{0};
    std::atomic<qint64> m_madeUp{0};
    mutable std::mutex m_lock;
    Plan m_plan;
    std::vector<QByteArray> m_clientLines;
    std::thread m_acceptor;
    std::vector<std::thread> m_workers;
};

} // namespace zym::test
