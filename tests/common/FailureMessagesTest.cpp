// What the user reads when a store failed: the message of the routine that failed beneath it,
// in that routine's words, then the window's own, with the cause and the engine's text where
// they belong.
#include "common/FailureMessages.h"
#include "UiStandIns.h"
#include "common/FormKit.h"

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::test;

namespace {

// One expected message box; its buttons are not listed because every box in these tests must offer
// Ok alone.
struct Shown
{
    MsgIcon icon;
    const char *title;
    const char *text;
    const char *detail;
};

void expectShown(const MessageRecorder &messages, const std::vector<Shown> &expected,
                 const char *name)
{
    // The count is asserted first so the loop never indexes past what was recorded; an empty
    // expected list then means no box was shown at all.
    ASSERT_EQ(messages.shown().size(), qsizetype(expected.size())) << name;
    for (size_t i = 0; i < expected.size(); ++i) {
        const MessageRecord &m = messages.shown().at(qsizetype(i));
        EXPECT_EQ(m.icon, expected[i].icon) << name << " #" << i;
        EXPECT_EQ(m.title, QString::fromUtf8(expected[i].title)) << name << " #" << i;
        EXPECT_EQ(m.text, QString::fromUtf8(expected[i].text)) << name << " #" << i;
        EXPECT_EQ(m.detail, QString::fromUtf8(expected[i].detail)) << name << " #" << i;
        EXPECT_EQ(m.buttons, MsgButtons::Ok) << name << " #" << i;
    }
}

// Builds a failure from its kind, the failed routine's own words, the classified cause and the
// engine's text.
StoreFailure failureOf(StoreFailure::Kind kind, const char *words, DbFailure cause,
                       const char *detail)
{
    StoreFailure f;
    f.kind = kind;
    f.words = QString::fromUtf8(words);
    f.failure = cause;
    f.detail = QString::fromUtf8(detail);
    return f;
}

} // namespace

TEST(FailureMessagesTest, TheRoutinesMessageComesFirstInItsOwnWordsThenTheWindows)
{
    using K = StoreFailure::Kind;
    // With a known cause on a copy-back, the routine's box is a warning whose text gains the cause
    // on a second line and whose detail is the engine's text; the window's plain box follows. With
    // an empty window text, only the routine's box appears. A Database failure has no words, so
    // only the window's text shows, with the cause appended when known. A default StoreFailure
    // shows nothing.
    const struct
    {
        const char *name;
        StoreFailure failure;
        const char *what;
        std::vector<Shown> shown;
    } cases[] = {
        {"no serial number",
         failureOf(K::SerialNumber, "无法生成流水号(CP)", DbFailure::Other, "no such table"),
         "区最大号失败！",
         {{MsgIcon::Information, "提示信息", "无法生成流水号(CP)", ""},
          {MsgIcon::None, "提示", "区最大号失败！", ""}}},
        {"no serial number, empty prefix",
         failureOf(K::SerialNumber, "无法生成流水号()", DbFailure::Other, ""),
         "取拿样编号最大号失败！",
         {{MsgIcon::Information, "提示信息", "无法生成流水号()", ""},
          {MsgIcon::None, "提示", "取拿样编号最大号失败！", ""}}},
        {"the server's clock, told alone",
         failureOf(K::ServerDate, "获取当前日期发生错误!", DbFailure::Connection, "closed"),
         "",
         {{MsgIcon::None, "提示信息", "获取当前日期发生错误!", ""}}},
        {"a copy-back with a known cause",
         failureOf(K::CopyBack, "设置Cds保存信息失败!", DbFailure::TooLong, "value too long"),
         "增行失败!",
         {{MsgIcon::Warning, "提示", "设置Cds保存信息失败!\n内容超过了可保存的长度。",
           "value too long"},
          {MsgIcon::None, "提示", "增行失败!", ""}}},
        {"a copy-back told alone",
         failureOf(K::CopyBack, "设置Cds保存信息失败!", DbFailure::Other, "No field Missing"),
         "",
         {{MsgIcon::None, "提示", "设置Cds保存信息失败!", "No field Missing"}}},
        {"the store's own statement, read-only",
         failureOf(K::Database, "", DbFailure::ReadOnly, "attempt to write a readonly database"),
         "保存失败!",
         {{MsgIcon::Warning, "提示", "保存失败!\n数据库只读，不能保存。",
           "attempt to write a readonly database"}}},
        {"the store's own statement, no known cause",
         failureOf(K::Database, "", DbFailure::Other, "CHECK constraint failed"),
         "保存失败!",
         {{MsgIcon::None, "提示", "保存失败!", "CHECK constraint failed"}}},
        {"nothing went wrong", StoreFailure(), "", {}},
    };
    for (const auto &c : cases) {
        // A fresh recorder for each case keeps one case's boxes out of the next case's count.
        MessageRecorder messages;
        // The first argument is the window's title and the second its own message, which is shown
        // after the routine's.
        tellFailure(QStringLiteral("提示"), QString::fromUtf8(c.what), c.failure);
        expectShown(messages, c.shown, c.name);
    }
}

TEST(FailureMessagesTest, AStoreErrorReachingAHandlerIsToldAsTheRoutineWouldHaveToldIt)
{
    MessageRecorder messages;
    const StoreFailure clock = failureOf(StoreFailure::Kind::ServerDate, "获取当前日期发生错误!",
                                         DbFailure::Other, "the server's clock gave no row");
    // guarded catches the StoreError and tells the failure inside it as tellFailure would. It then
    // shows an error box with the general text, whose detail is the exception's message, not the
    // failure's own detail.
    FormKit::guarded(
        [&] { throw StoreError(QStringLiteral("The server's clock gave no time"), clock); });
    expectShown(messages,
                {{MsgIcon::None, "提示信息", "获取当前日期发生错误!", ""},
                 {MsgIcon::Error, "提示", "数据库操作失败！", "The server's clock gave no time"}},
                "a cell's save");
}
