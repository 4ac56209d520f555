#pragma once

#include "server/Server.h"

namespace vorn::test {

// While it lives, Get_SY_MaxBH of one engine answers a row of blanks, as a broken server
// procedure might: every save that needs a new number meets "no number". The statement runs
// on the real database; the other procedures stay the engine's own.
class BlankNumbers : public Server
{
public:
    explicit BlankNumbers(Engine engine)
        : m_engine(engine), m_previous(Server::replace(engine, this))
    {
    }
    ~BlankNumbers() override { Server::replace(m_engine, m_previous); }
    BlankNumbers(const BlankNumbers &) = delete;
    BlankNumbers &operator=(const BlankNumbers &) = delete;

    void getMaxBH(Query &query, const QString &, const QString &, int, int) override
    {
        query.setSql(QStringLiteral("select '   ' as MaxBH"));
        query.open();
    }
    void selectProducts(Query &q, const QString &code, int pState, const QString &type) override
    {
        real(q).selectProducts(q, code, pState, type);
    }
    void selectSampleTakings(Query &q, const QString &ckid, const QString &beg,
                             const QString &end, int pState) override
    {
        real(q).selectSampleTakings(q, ckid, beg, end, pState);
    }
    void prepareServerClock(Query &q) override { real(q).prepareServerClock(q); }

private:
    // The engine's own server, asked for while this one stands aside.
    Server &real(Query &q)
    {
        if (m_previous)
            return *m_previous;
        Server::replace(m_engine, nullptr);
        Server &own = Server::of(q);
        Server::replace(m_engine, this);
        return own;
    }

    Engine m_engine;
    Server *m_previous;
};

} // namespace vorn::test
