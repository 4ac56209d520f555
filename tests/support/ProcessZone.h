#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <time.h>

namespace vorn::test {

// The process's time zone (TZ) for the life of the object: a zone name or a POSIX rule
// ("VTZ-05:30"), which needs no zone database. The zone before it comes back afterwards.
class ProcessZone
{
public:
    explicit ProcessZone(const QByteArray &zone)
        : m_had(qEnvironmentVariableIsSet("TZ")), m_old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ProcessZone()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }
    ProcessZone(const ProcessZone &) = delete;
    ProcessZone &operator=(const ProcessZone &) = delete;

private:
    bool m_had;
    QByteArray m_old;
};

} // namespace vorn::test
