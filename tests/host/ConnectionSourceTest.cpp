// Where the host takes its connection string from: never a password on the command line.
#include "ConnectionSource.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Holds a password, so a case using it shows whether the source takes or refuses a string with a
// password, and error texts are checked not to repeat its value.
const QString kWithPassword =
    QStringLiteral("Provider=PostgreSQL;Data Source=db;Initial Catalog=vorn;User ID=v;Password=s3");

// One way of giving the string: the fields are set on a ConnectionSource or used to build its file
// and input, and expected is what read() must return.
struct Case
{
    const char *name;
    QString commandLine;
    // Null and empty differ: QString() means no file, while QStringLiteral("") writes an empty
    // file, as the EmptyFile case does.
    QString fileContent; // written to a file when not null
    int fileMode = 0600;
    bool fromStdin = false;
    QString stdinText;
    QString environment;
    QString expected;      // the string taken
    QString errorContains; // empty: no error
};

class ConnectionSourceCases : public ::testing::TestWithParam<Case>
{
};

TEST_P(ConnectionSourceCases, TakesTheStringFromTheRightPlace)
{
    const Case &c = GetParam();
    QTemporaryDir dir;
    ConnectionSource source;
    source.commandLine = c.commandLine;
    source.fromStdin = c.fromStdin;
    source.environment = c.environment;
    if (!c.fileContent.isNull()) {
        source.file = dir.filePath(QStringLiteral("vorn.conn"));
        QFile f(source.file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.fileContent.toUtf8());
        f.close();
        // chmod is applied after writing, so the permission bits are exactly fileMode whatever the
        // process umask is.
        ASSERT_EQ(::chmod(QFile::encodeName(source.file).constData(), c.fileMode), 0);
    }
    QBuffer input;
    // read() takes standard input as a QIODevice; here a read-only buffer holds stdinText.
    input.setData(c.stdinText.toUtf8());
    input.open(QIODevice::ReadOnly);
    const ConnectionSource::Result r = source.read(&input);
    // Checked even when an error is expected, so a refusal must also return an empty connection
    // string.
    EXPECT_EQ(r.connectionString, c.expected);
    if (c.errorContains.isEmpty()) {
        EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    } else {
        // Only a phrase of the error is matched; the password check below runs only for the
        // refusing cases.
        EXPECT_TRUE(r.error.contains(c.errorContains)) << r.error.toStdString();
        // The refusal never repeats the string.
        EXPECT_FALSE(r.error.contains(QStringLiteral("s3")));
    }
}

// The cases fix the order of precedence, standard input before the environment and the environment
// before the command line, and show that a file's first line alone is taken. A password key, also
// spelt "pwd" with blanks around it, is refused on the command line. Standard input is trimmed of
// surrounding blanks and the newline, and empty input is an error. Group or other read bits on the
// file are refused.
const Case kCases[] = {
    {"NothingGiven", {}, {}, 0600, false, {}, {}, {}, {}},
    {"CommandLineWithoutPassword",
     QStringLiteral("Provider=SQLite;Data Source=/tmp/x.db"),
     {},
     0600,
     false,
     {},
     {},
     QStringLiteral("Provider=SQLite;Data Source=/tmp/x.db"),
     {}},
    {"CommandLineWithPasswordIsRefused",
     kWithPassword,
     {},
     0600,
     false,
     {},
     {},
     {},
     QStringLiteral("process list")},
    {"PwdKeyIsAPasswordToo",
     QStringLiteral("Provider=SQLOLEDB;Data Source=h; pwd =x"),
     {},
     0600,
     false,
     {},
     {},
     {},
     QStringLiteral("process list")},
    {"EnvironmentVariable", {}, {}, 0600, false, {}, kWithPassword, kWithPassword, {}},
    {"EnvironmentBeforeCommandLine",
     QStringLiteral("Provider=SQLite;Data Source=/a.db"),
     {},
     0600,
     false,
     {},
     kWithPassword,
     kWithPassword,
     {}},
    {"FileOfItsOwner",
     {},
     kWithPassword + QStringLiteral("\nignored"),
     0600,
     false,
     {},
     {},
     kWithPassword,
     {}},
    {"FileReadableByOthersIsRefused",
     {},
     kWithPassword,
     0644,
     false,
     {},
     {},
     {},
     QStringLiteral("chmod 600")},
    {"FileReadableByItsGroupIsRefused",
     {},
     kWithPassword,
     0640,
     false,
     {},
     {},
     {},
     QStringLiteral("chmod 600")},
    {"EmptyFile", {}, QStringLiteral(""), 0600, false, {}, {}, {}, QStringLiteral("empty")},
    {"StandardInput",
     {},
     {},
     0600,
     true,
     kWithPassword + QStringLiteral("\n"),
     {},
     kWithPassword,
     {}},
    {"StandardInputFirst",
     {},
     {},
     0600,
     true,
     QStringLiteral(" Provider=SQLite;Data Source=/b.db \n"),
     kWithPassword,
     QStringLiteral("Provider=SQLite;Data Source=/b.db"),
     {}},
    {"EmptyStandardInput", {}, {}, 0600, true, {}, {}, {}, QStringLiteral("no connection string")},
};

// Each case's name becomes its test name, so the names must be unique and valid gtest identifiers.
INSTANTIATE_TEST_SUITE_P(Table, ConnectionSourceCases, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ConnectionSource, AMissingFileIsSaid)
{
    ConnectionSource source;
    // The file is never created; a null input device is passed because fromStdin stays false.
    source.file = QStringLiteral("/nonexistent/vorn.conn");
    EXPECT_TRUE(source.read(nullptr).error.contains(QStringLiteral("does not exist")));
}

} // namespace
