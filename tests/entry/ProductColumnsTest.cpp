// Every window that lists or edits products shows their fields as the catalogue says: the
// captions each window has always had (and must keep), in its order, with the catalogue's
// widths, number pictures and hidden columns.
#include "QtPrinters.h"
#include "TestContext.h"
#include "TestDatabase.h"
#include "archive/ProductFields.h"
#include "archive/TfrmCPAdd.h"
#include "archive/TfrmCPManage.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/GridColumn.h"
#include "query/TfrmCPManageCX.h"
#include "sampletaking/TfrmKHGetCPAdd.h"
#include "sampletaking/TfrmKHGetCPManage.h"

#include <gtest/gtest.h>
#include <memory>

using namespace vorn;
using namespace vorn::test;

namespace {

// One window under test: how to open it, how to reach its grid, and what its columns must look
// like. The four caption lists are blank-separated and split by words(), so an empty string
// expects no column of that kind.
struct WindowCase
{
    const char *what;
    ProductView view;
    // Builds the window over the given context; the test owns the widget through the returned
    // unique_ptr and destroys it at the end of each loop pass.
    std::function<std::unique_ptr<QWidget>(const ModuleContext &)> open;
    // Needed because open hands back only a QWidget, and the grid is reached through the concrete
    // window type.
    std::function<DataGrid *(QWidget *)> grid;
    const char *headers;    // every column, in order, blank-separated
    const char *hidden;     // the columns not shown at first
    const char *formatted;  // the columns with the number picture "0.##"
    const char *notOffered; // the columns the column chooser does not offer
};

// Fills open and grid for window type W and leaves every caption list empty for the caller to set.
// W must be constructible from (nullptr, context) and have a grid() that returns a DataGrid
// pointer.
template <class W> WindowCase window(const char *what, ProductView view)
{
    WindowCase c{what, view, {}, {}, "", "", "", ""};
    c.open = [](const ModuleContext &context) { return std::make_unique<W>(nullptr, context); };
    // The static_cast is sound only because this lambda is always paired with the open lambda
    // above, which made a W.
    c.grid = [](QWidget *w) { return static_cast<W *>(w)->grid(); };
    return c;
}

// SkipEmptyParts makes "" give an empty list and doubled blanks add no empty caption; a caption
// that itself held a blank could not be written in these lists.
QStringList words(const char *text)
{
    return QString::fromUtf8(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// The two sample-taking windows share one ProductView yet expect different columns in a different
// order, so the view alone does not fix which columns a window has.
std::vector<WindowCase> windows()
{
    WindowCase archive = window<TfrmCPManage>("archive", ProductView::Archive);
    archive.headers =
        "选择 类型 库位位置 常规品名 产品编号 坯布规格 中文成分 英文名称 成分 克重 门幅 "
        "中文颜色 花型 英文颜色 备注 纱支 图片上传 公斤价 米价 老编号 密度 经纬捻度 "
        "数量 订单来源 普通来源 缩率 坯布费 染费 FOB运费+包装 后加工费 价格 坯布门幅 "
        "坯布克重 供应商编号 供应商 原料组成 上机规格";
    archive.hidden = "公斤价 米价";

    WindowCase query = window<TfrmCPManageCX>("query view", ProductView::Query);
    query.headers =
        "选择 类型 库位位置 常规名称 产品编号 坯布规格 中文成分 英文名称 成分 克重 门幅 "
        "花型 中文颜色 英文颜色 备注 图片上传 公斤价 米价 老编号 坯布密度 经纬捻度 数量 "
        "库存数量 库存位置 订单来源 普通来源 缩率 坯布费 染费 FOB运费+包装 后加工费 价格 "
        "坯布门幅 坯布克重 纱支 供应商编号 供应商 原料组成 上机规格";
    query.hidden = "公斤价 米价 库存位置 订单来源";
    // Here the two price columns are both hidden and kept out of the column chooser, while the
    // other two hidden columns can still be chosen.
    query.notOffered = "公斤价 米价";

    WindowCase entry = window<TfrmCPAdd>("entry", ProductView::Entry);
    entry.headers =
        "产品编号 库位放置 常规品名 英文名称 坯布规格 中文成分 成分 门幅 克重 中文颜色 "
        "英文颜色 花型 公斤价 米价 坯布门幅 坯布克重 老编号 密度 经纬捻度 数量 订单来源 "
        "普通来源(工厂) 缩率 价格 坯布费 染费 FOB运费+包装 后加工费用 报价 供应商编号 "
        "供应商 原料组成 纱支 上机规格 备注";
    entry.hidden = "公斤价 米价 报价";
    // Only the entry window expects columns with the "0.##" picture; every other case leaves
    // formatted empty, so any such column there fails the check.
    entry.formatted = "缩率 价格 坯布费 染费 FOB运费+包装 后加工费用 报价";

    // CIF has no caption of its own: the header shows the field's name.
    WindowCase sampleEntry =
        window<TfrmKHGetCPAdd>("sample-taking entry", ProductView::SampleTaking);
    // The sample-taking cases set no hidden, formatted or notOffered lists, so all their columns
    // must be visible, without the picture and offered in the chooser.
    sampleEntry.headers = "产品编号 中文名称 英文名称 规格 中文成分 英文成分 门幅 克重 中文颜色 "
                          "英文颜色 价格类型 CIF 汇率 系数 人民币价格 美金价格 备注";

    WindowCase sampleList =
        window<TfrmKHGetCPManage>("sample-taking list", ProductView::SampleTaking);
    sampleList.headers =
        "拿样编号 客户 业务员 拿样时间 样品类别 产品编号 中文名称 英文名称 规格 中文成分 "
        "英文成分 门幅 克重 中文颜色 英文颜色 人民币价格 美金价格 汇率 系数 CIF 备注";
    return {archive, query, entry, sampleEntry, sampleList};
}

TEST(ProductColumns, EveryWindowShowsTheFieldsAsTheCatalogueSays)
{
    // If the SQLite test database cannot be had, the test fails with the reason given by
    // skipReason().
    TestDatabase db(DbEngine::SQLite);
    ASSERT_TRUE(db.available()) << db.skipReason().toStdString();
    TestContext session;
    for (const WindowCase &c : windows()) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<QWidget> w = c.open(session.over(&db.connection()));
        const DataGrid *grid = c.grid(w.get());
        QStringList headers, hidden, formatted, notOffered;
        int fromCatalogue = 0;
        // Captions are gathered for every column, in or out of the catalogue, so the list
        // comparisons below also cover columns the catalogue does not know.
        for (const GridColumn *col : grid->columns()) {
            headers << col->headerText();
            if (!col->isVisible())
                hidden << col->headerText();
            if (col->displayFormat() == u"0.##")
                formatted << col->headerText();
            if (col->isHiddenFromChooser())
                notOffered << col->headerText();
            // A column whose field the catalogue does not find is checked only through the four
            // lists, never property by property.
            if (!ProductFields::find(col->fieldName()))
                continue;
            ++fromCatalogue;
            // The catalogue's entry for this field in this window's view; each property must match
            // it, and a failure names the column.
            const ProductColumn shown = ProductFields::column(c.view, col->fieldName());
            EXPECT_EQ(col->caption(), shown.caption) << col->name().toStdString();
            EXPECT_EQ(col->width(), shown.width) << col->name().toStdString();
            EXPECT_EQ(col->displayFormat(), shown.format) << col->name().toStdString();
            // The catalogue's hidden means not visible at first, and its offered means not hidden
            // from the chooser, hence the two negations.
            EXPECT_EQ(col->isVisible(), !shown.hidden) << col->name().toStdString();
            EXPECT_EQ(col->isHiddenFromChooser(), !shown.offered) << col->name().toStdString();
        }
        // QStringList equality is order-sensitive, so a moved column fails here even when every
        // caption is still present.
        EXPECT_EQ(headers, words(c.headers));
        EXPECT_EQ(hidden, words(c.hidden));
        EXPECT_EQ(formatted, words(c.formatted));
        EXPECT_EQ(notOffered, words(c.notOffered));
        // Without this floor, a window whose fields all missed the catalogue would pass every
        // per-column check without making a single one.
        EXPECT_GE(fromCatalogue, 10);
    }
}

} // namespace
