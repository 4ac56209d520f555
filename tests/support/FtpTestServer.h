#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace vorn::test {

// A running FTP test server (scripts/ftp-test-server): where it listens, its account, the
// folder that is its account's home, and for TLS the certificate to trust.
struct FtpServerInfo
{
    QString address; // "ftp://127.0.0.1:port" or "ftps://127.0.0.1:port"
    QString user;
    QString password;
    QString root;
    QString caFile;
    qint64 pid = 0;
    bool isValid() const { return !address.isEmpty(); }
    // The server's log, one line per command (log-ins, STOR, RETR, ...).
    QString logFile() const;
};

// The server that scripts/test started for the whole run: VORN_TEST_FTP_* (plain, active mode
// only) or VORN_TEST_FTPS_* (TLS required). Invalid when the variables are not set.
FtpServerInfo sharedFtpServer(bool tls);

// A server of a test's own, for tests that stop or kill it. Started by the constructor in a
// temporary folder on a free port, stopped by the destructor; it also ends with the test
// process.
class FtpTestServer
{
public:
    explicit FtpTestServer(const QStringList &options = {});
    ~FtpTestServer();
    FtpTestServer(const FtpTestServer &) = delete;
    FtpTestServer &operator=(const FtpTestServer &) = delete;

    bool started() const { return m_info.isValid(); }
    QString error() const { return m_error; }
    const FtpServerInfo &info() const { return m_info; }

    // Ends the server as a crash or a pulled cable would: SIGKILL, no goodbye to clients.
    // Returns when the process is gone.
    void kill();
    // Ends the server in order.
    void stop();

private:
    QTemporaryDir m_dir;
    FtpServerInfo m_info;
    QString m_error;
    bool m_running = false;
};

} // namespace vorn::test
