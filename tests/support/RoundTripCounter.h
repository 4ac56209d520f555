#pragma once

#include <QString>
#include <memory>

namespace vorn::test {

// A relay on 127.0.0.1 in front of a PostgreSQL server that counts, on the wire, the requests
// a client makes that each wait for the server's answer: a simple query ('Q') or the end of
// a batch of the extended protocol ('S', Sync). A statement the module sends through Qt's
// driver, a PREPARE, a BEGIN and a COMMIT each count one; a libpq pipeline counts one. The
// stream is read, never changed; the relay runs on a thread of its own for its lifetime.
class RoundTripCounter
{
public:
    explicit RoundTripCounter(quint16 serverPort);
    ~RoundTripCounter();
    RoundTripCounter(const RoundTripCounter &) = delete;
    RoundTripCounter &operator=(const RoundTripCounter &) = delete;

    quint16 port() const;
    // Requests counted since the last reset (or the start).
    int count() const;
    void reset();

    // A PostgreSQL connection string with its port replaced by the relay's; the relay then
    // serves the server of that string's port.
    static QString through(const QString &connectionString, quint16 relayPort);
    // The port of a connection string.
    static quint16 portOf(const QString &connectionString);

private:
    class Relay;
    std::unique_ptr<Relay> m_relay;
};

} // namespace vorn::test
