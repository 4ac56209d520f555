/*
 * Puts a counting relay between a client and a PostgreSQL server. A thread owns a listening socket
 * on a free local port and pipes each accepted connection to the server's port both ways. Only the
 * client's bytes pass through a RequestReader, which counts Query and Sync messages. The
 * constructor blocks until the port is known, and the counter is an atomic that tests read and
 * reset from their own thread.
 */
#include "RoundTripCounter.h"

#include "platform/db/ConnectionString.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QtEndian>

#include <atomic>

namespace vorn::test {

namespace {

// The protocol's untyped packets before the session starts: SSL and GSS requests, then the
// start-up message of protocol 3.0.
constexpr quint32 kStartup = 196608;

// Reads what the client sent and counts its requests; keeps an unfinished message for later.
class RequestReader
{
public:
    explicit RequestReader(std::atomic<int> &count) : m_count(count) {}
    void read(const QByteArray &bytes)
    {
        m_pending += bytes;
        for (;;) {
            // Before start-up, packets have no type byte: a four-byte length counting itself, then
            // a four-byte code. Only the start-up code switches to typed messages; SSL or GSS
            // requests are dropped and reading goes on.
            if (!m_started) {
                if (m_pending.size() < 8)
                    return;
                const quint32 length = qFromBigEndian<quint32>(m_pending.constData());
                if (quint32(m_pending.size()) < length)
                    return;
                m_started = qFromBigEndian<quint32>(m_pending.constData() + 4) == kStartup;
                m_pending.remove(0, qsizetype(length));
                continue;
            }
            if (m_pending.size() < 5)
                return;
            const char type = m_pending.at(0);
            // After start-up a message is one type byte plus a length that counts itself but not
            // the type byte: a Sync, 'S' with length 4, takes 5 bytes.
            const quint32 length = qFromBigEndian<quint32>(m_pending.constData() + 1);
            if (quint32(m_pending.size()) < length + 1)
                return;
            if (type == 'Q' || type == 'S')
                ++m_count;
            m_pending.remove(0, qsizetype(length) + 1);
        }
    }

private:
    std::atomic<int> &m_count;
    QByteArray m_pending;
    bool m_started = false;
};

} // namespace

class RoundTripCounter::Relay : public QThread
{
public:
    explicit Relay(quint16 serverPort) : m_serverPort(serverPort) {}
    ~Relay() override
    {
        quit();
        wait();
    }

    quint16 port = 0;
    std::atomic<int> count{0};
    QSemaphore listening;

protected:
    void run() override
    {
        QTcpServer server;
        // Port 0 lets the system choose a free port. The port is stored before the semaphore is
        // released, so the constructor reads it already set.
        server.listen(QHostAddress::LocalHost, 0);
        port = server.serverPort();
        QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
            while (QTcpSocket *client = server.nextPendingConnection())
                relay(client);
        });
        listening.release();
        exec();
    }

private:
    void relay(QTcpSocket *client)
    {
        // upstream is a child of client, and every connection below uses client as its context.
        // Deleting the client therefore removes the upstream socket and the handlers.
        auto *upstream = new QTcpSocket(client);
        auto reader = std::make_shared<RequestReader>(count);
        // Written while the relay still connects, the client's bytes wait in the socket.
        upstream->connectToHost(QHostAddress::LocalHost, m_serverPort);
        QObject::connect(client, &QTcpSocket::readyRead, client, [client, upstream, reader] {
            const QByteArray bytes = client->readAll();
            reader->read(bytes);
            upstream->write(bytes);
        });
        QObject::connect(upstream, &QTcpSocket::readyRead, client,
                         [client, upstream] { client->write(upstream->readAll()); });
        QObject::connect(client, &QTcpSocket::disconnected, client, [client, upstream] {
            upstream->disconnectFromHost();
            client->deleteLater();
        });
        QObject::connect(upstream, &QTcpSocket::disconnected, client,
                         [client] { client->disconnectFromHost(); });
    }

    quint16 m_serverPort;
};

RoundTripCounter::RoundTripCounter(quint16 serverPort)
    : m_relay(std::make_unique<Relay>(serverPort))
{
    m_relay->start();
    m_relay->listening.acquire();
}

RoundTripCounter::~RoundTripCounter() = default;

quint16 RoundTripCounter::port() const
{
    return m_relay->port;
}

int RoundTripCounter::count() const
{
    return m_relay->count.load();
}

void RoundTripCounter::reset()
{
    m_relay->count.store(0);
}

QString RoundTripCounter::through(const QString &connectionString, quint16 relayPort)
{
    QString out = connectionString;
    static const QRegularExpression port(QStringLiteral("(^|;)\\s*Port\\s*=\\s*\\d+"),
                                         QRegularExpression::CaseInsensitiveOption);
    // \1 keeps the start or semicolon before the key: "Data Source=h;Port=5432" with relay port
    // 6001 becomes "Data Source=h;Port=6001". A string with no Port key is left unchanged.
    out.replace(port, QStringLiteral("\\1Port=%1").arg(relayPort));
    return out;
}

quint16 RoundTripCounter::portOf(const QString &connectionString)
{
    // A missing or non-numeric Port gives 0.
    return quint16(connectionStringValue(connectionString, QStringLiteral("Port")).toUInt());
}

} // namespace vorn::test
