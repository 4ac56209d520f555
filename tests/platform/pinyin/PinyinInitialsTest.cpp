#include "platform/pinyin/PinyinInitials.h"

#include <QDir>
#include <QString>

#include <gtest/gtest.h>

#include <thread>
#include <unistd.h>
#include <vector>

using vorn::pinyinInitials;

namespace {

struct Case
{
    const char *text; // UTF-8
    const char *initials;
};

// What a list of fabric names throws at the function. The polyphonic characters are the point:
// a one-reading-per-character table gets 长 (zhang), 弹 (dan) and 重 (chong) wrong here.
const Case kCases[] = {
    {"全棉府绸", "QMFC"},
    {"长绒棉", "CRM"},
    {"涤棉弹力布", "DMTLB"},
    {"斜纹", "XW"},
    {"重磅", "ZB"},
    {"弹力", "TL"},
    {"府绸", "FC"},
    {"涤纶", "DL"},
    {"色织", "SZ"},
    {"重磅长绒棉色织斜纹", "ZBCRMSZXW"},
    // A polyphonic character on its own takes its most frequent reading.
    {"长", "C"},
    {"重", "Z"},
    {"弹", "T"}, // tan outnumbers dan in libpinyin's counts
    // Extension A is Chinese too.
    {"\xE3\x90\x80", "Q"}, // U+3400, qiu
    // Everything that is not Chinese stays exactly as it is, wherever it stands.
    {"CP12全棉", "CP12QM"},
    {"40S纯棉", "40SCM"},
    {"全棉CP12", "QMCP12"},
    {"棉/涤 65/35 弹力", "M/D 65/35 TL"},
    {"abc棉", "abcM"},
    {"ＣＰ１２全棉", "ＣＰ１２QM"},
    {"\xF0\xA0\x80\x80棉", "\xF0\xA0\x80\x80M"}, // U+20000 (extension B) is kept
    {"CP-12 x", "CP-12 x"},
    {"", ""},
    // A character the dictionaries lack (U+9FFF) is kept, and the phrases around it are still
    // read as phrases (弹力 stays TL).
    {"棉\xE9\xBF\xBF布", "M\xE9\xBF\xBF"
                         "B"},
    {"涤棉弹力\xE9\xBF\xBF布", "DMTL\xE9\xBF\xBF"
                               "B"},
};

void expectAllCases()
{
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(pinyinInitials(QString::fromUtf8(c.text)).toStdString(), std::string(c.initials));
    }
}

TEST(PinyinInitials, readsFabricNamesAndKeepsOtherText)
{
    expectAllCases();
}

TEST(PinyinInitials, repeatedAndInterleavedCallsGiveTheSameResult)
{
    // The second round comes from the cache, the third after the cache has seen other texts;
    // a reading left behind by an earlier call must never leak into a later one.
    expectAllCases();
    for (int i = 0; i < 100; ++i)
        pinyinInitials(QStringLiteral("弹") + QString::number(i) + QStringLiteral("重"));
    expectAllCases();
}

// A Chinese run that no earlier call has seen, so that it reaches libpinyin rather than the
// cache: the decimal digits of n spelled as fabric words, with the initials they must give.
std::pair<QString, QString> uniqueFabricName(int n)
{
    static const char *const words[] = {"全棉", "府绸", "涤纶", "斜纹", "弹力",
                                        "色织", "重磅", "纯棉", "牛仔", "帆布"};
    static const char *const initials[] = {"QM", "FC", "DL", "XW", "TL",
                                           "SZ", "ZB", "CM", "NZ", "FB"};
    QString text;
    QString expected;
    do {
        text += QString::fromUtf8(words[n % 10]);
        expected += QString::fromUtf8(initials[n % 10]);
        n /= 10;
    } while (n > 0);
    return {text, expected};
}

TEST(PinyinInitials, isSafeFromSeveralThreadsAtOnce)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int round = 0; round < 25; ++round) {
                const auto [text, expected] = uniqueFabricName(10000 + t * 1000 + round);
                const QString code = QString::number(round);
                EXPECT_EQ(pinyinInitials(code + text).toStdString(),
                          (code + expected).toStdString());
                for (const Case &c : kCases)
                    EXPECT_EQ(pinyinInitials(QString::fromUtf8(c.text)).toStdString(),
                              std::string(c.initials));
            }
        });
    for (std::thread &thread : threads)
        thread.join();
}

TEST(PinyinInitials, learnsNothingIntoItsUserFolder)
{
    expectAllCases();
    const QDir userDir(QDir::tempPath() + QStringLiteral("/vorn-pinyin-") +
                       QString::number(::getuid()));
    if (!userDir.exists())
        GTEST_SKIP() << "the private folder name was taken; a temporary folder was used";
    EXPECT_TRUE(userDir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty())
        << userDir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(u' ').toStdString();
}

} // namespace
