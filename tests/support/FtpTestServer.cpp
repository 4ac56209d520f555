/*
 * Starts, stops and kills FTP test servers through an external script, and reads back where they
 * listen. The constructor runs the script with "start", a temporary folder, port 0, the caller's
 * options and --watch with this process's id, then parses the script's export lines.
 * sharedFtpServer reads the same names from the environment instead. Both go through infoFrom,
 * which picks the plain or TLS prefix. stop asks the script to stop the server in the folder; kill
 * sends SIGKILL and waits on /proc. m_running makes a second stop or kill do nothing.
 */
#include "FtpTestServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <functional>
#include <sys/types.h>

namespace vorn::test {

namespace {

// The script's path is fixed at build time by the VORN_FTP_TEST_SERVER definition.
const QString kScript = QStringLiteral(VORN_FTP_TEST_SERVER);

// Values of the script's "export NAME='value'" lines.
QString exported(const QString &output, const QString &name)
{
    const QString start = QStringLiteral("export %1='").arg(name);
    for (const QString &line : output.split(u'\n')) {
        // The value is the text between the opening quote and the last character, with no
        // unescaping. For example, "export X_USER='u'" gives "u". An unmatched name gives an empty
        // string, so a missing address leaves the info invalid.
        if (line.startsWith(start) && line.endsWith(u'\''))
            return line.mid(start.size(), line.size() - start.size() - 1);
    }
    return {};
}

FtpServerInfo infoFrom(const std::function<QString(const QString &)> &value, bool tls)
{
    const QString prefix = tls ? QStringLiteral("VORN_TEST_FTPS") : QStringLiteral("VORN_TEST_FTP");
    FtpServerInfo info;
    info.address = value(prefix);
    info.user = value(prefix + QStringLiteral("_USER"));
    info.password = value(prefix + QStringLiteral("_PASSWORD"));
    info.root = value(prefix + QStringLiteral("_ROOT"));
    info.caFile = value(prefix + QStringLiteral("_CA"));
    // A missing or unparsable pid gives 0, which makes kill do nothing.
    info.pid = value(prefix + QStringLiteral("_PID")).toLongLong();
    return info;
}

bool processGone(qint64 pid)
{
    // Not our child, so it may linger as a zombie until its new parent reaps it; a zombie
    // holds no sockets any more.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // An unreadable stat file means the process no longer exists.
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    // The state letter follows ") " in /proc/<pid>/stat. The last ')' is searched because the
    // command name in parentheses may itself contain one.
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && line.mid(close + 2, 1) == "Z";
}

} // namespace

QString FtpServerInfo::logFile() const
{
    // The log sits in the parent folder of root; root "/tmp/x/home" gives "/tmp/x/server.log".
    return QFileInfo(root).path() + QStringLiteral("/server.log");
}

FtpServerInfo sharedFtpServer(bool tls)
{
    return infoFrom([](const QString &name) { return qEnvironmentVariable(name.toLatin1()); }, tls);
}

FtpTestServer::FtpTestServer(const QStringList &options)
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return;
    }
    QProcess script;
    QStringList arguments{QStringLiteral("start"), m_dir.path(), QStringLiteral("0")};
    // --watch with this process's id is what lets the server end together with the test process.
    arguments << options << QStringLiteral("--watch")
              << QString::number(QCoreApplication::applicationPid());
    script.start(kScript, arguments);
    // A timeout after 60 s, a crash or a non-zero exit keeps m_running false, so the destructor
    // runs no stop.
    if (!script.waitForFinished(60000) || script.exitStatus() != QProcess::NormalExit ||
        script.exitCode() != 0) {
        m_error = QString::fromLocal8Bit(script.readAllStandardError());
        return;
    }
    // Set before the output is parsed, so even a server that printed no address is still stopped
    // by the destructor.
    m_running = true;
    const QString output = QString::fromLocal8Bit(script.readAllStandardOutput());
    m_info = infoFrom([&](const QString &name) { return exported(output, name); },
                      options.contains(QStringLiteral("--tls")));
    if (!m_info.isValid())
        m_error = QStringLiteral("the script printed no address: ") + output;
}

FtpTestServer::~FtpTestServer()
{
    stop();
}

void FtpTestServer::kill()
{
    if (!m_running || m_info.pid <= 0)
        return;
    ::kill(pid_t(m_info.pid), SIGKILL);
    const QDeadlineTimer deadline(10000);
    // Polls every 10 ms for up to 10 s; m_running is cleared even if the deadline passes.
    while (!processGone(m_info.pid) && !deadline.hasExpired())
        QThread::msleep(10);
    m_running = false;
}

void FtpTestServer::stop()
{
    if (!m_running)
        return;
    QProcess::execute(kScript, {QStringLiteral("stop"), m_dir.path()});
    m_running = false;
}

} // namespace vorn::test
