/*
 * Checks that FileDialogs::withTypeSuffix appends the chosen filter's single extension to a name
 * that has none, and keeps an extension the user typed. A name stays as it is for a wildcard or
 * multi-pattern filter, a dot in a folder name does not count as an extension, and an empty
 * (cancelled) name passes through empty.
 */
#include "platform/ui/FileDialogs.h"

#include <gtest/gtest.h>

using namespace vorn;

namespace {

TEST(FileDialogsTest, ANameWithoutExtensionTakesTheChosenTypes)
{
    struct Case
    {
        const char *name, *type, *result;
    } cases[] = {
        {"/tmp/样品档案", "xlsx(*.xlsx)", "/tmp/样品档案.xlsx"},
        {"/tmp/样品档案", "xls (*.xls)", "/tmp/样品档案.xls"},
        {"/tmp/样品档案.xls", "xlsx(*.xlsx)", "/tmp/样品档案.xls"}, // typed: kept
        {"/tmp/a.b/样品档案", "PDF(*.pdf)", "/tmp/a.b/样品档案.pdf"},
        {"/tmp/样品档案", "全部(*.*)", "/tmp/样品档案"},
        {"/tmp/样品档案", "图片(*.jpg *.png)", "/tmp/样品档案"},
        {"", "xlsx(*.xlsx)", ""}, // cancelled
    };
    for (const Case &c : cases)
        EXPECT_EQ(FileDialogs::withTypeSuffix(QString::fromUtf8(c.name), QString::fromUtf8(c.type)),
                  QString::fromUtf8(c.result))
            << c.name << " " << c.type;
}

} // namespace
