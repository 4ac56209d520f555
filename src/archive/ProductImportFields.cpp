#include "ProductImportFields.h"

#include <QHash>

namespace vorn::ProductImportFields {

namespace {

// A header as it is compared: no blanks of any width, full-width letters and marks as ASCII,
// case folded.
QString key(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c.isSpace())
            continue;
        const char16_t u = c.unicode();
        if (u >= 0xFF01 && u <= 0xFF5E)
            c = QChar(char16_t(u - 0xFF01 + 0x21));
        out.append(c.toCaseFolded());
    }
    return out;
}

QList<ImportField> makeFields()
{
    using K = ImportField::Kind;
    auto f = [](const char *field, const char *caption, K kind = K::Text,
                std::initializer_list<const char *> aliases = {}) {
        ImportField x{QString::fromLatin1(field), QString::fromUtf8(caption), kind, {}};
        for (const char *a : aliases)
            x.aliases << QString::fromUtf8(a);
        return x;
    };
    return {
        f("CYNo", "产品编号"),
        f("CYType", "类别", K::Category,
          {"类型", "产品类别", "类别名称", "类别编号", "CPName", "CPID"}),
        f("DefStr2", "库位放置", K::Text, {"库位位置"}),
        f("CYName", "常规品名", K::Text, {"中文名称"}),
        f("CYEName", "英文名称"),
        f("CYSpec", "坯布规格"),
        f("CYCF", "中文成分"),
        f("CYECF", "成分", K::Text, {"英文成分"}),
        f("CYMF", "门幅", K::Width),
        f("CYKZ", "克重", K::Weight),
        f("CYColor", "中文颜色"),
        f("CYColorEng", "英文颜色"),
        f("CYHX", "花型"),
        f("CYPriceKg", "公斤价", K::Number),
        f("PBMF", "坯布门幅", K::Width),
        f("PBKZ", "坯布克重", K::Weight),
        f("defstr1", "老编号"),
        f("defstr3", "密度", K::Text, {"坯布密度"}),
        f("defstr4", "经纬捻度"),
        f("defstr5", "数量"),
        f("defnote3", "订单来源"),
        f("defnote4", "普通来源(工厂)", K::Text, {"普通来源"}),
        f("Price1", "缩率", K::Number),
        f("Price6", "价格", K::Number),
        f("Price2", "坯布费", K::Number),
        f("Price3", "染费", K::Number),
        f("Price4", "FOB运费+包装", K::Number),
        f("Price5", "后加工费用", K::Number, {"后加工费"}),
        f("Price7", "报价", K::Number),
        f("defstr6", "供应商编号"),
        f("defstr7", "供应商"),
        f("defstr8", "原料组成"),
        f("defnote5", "纱支"),
        f("DefStr9", "上机规格"),
        f("CYNote", "备注"),
    };
}

} // namespace

const QList<ImportField> &all()
{
    static const QList<ImportField> fields = makeFields();
    return fields;
}

int match(const QString &header)
{
    static const QHash<QString, int> byKey = [] {
        QHash<QString, int> h;
        const QList<ImportField> &fields = all();
        for (int i = 0; i < fields.size(); ++i) {
            h.insert(key(fields[i].caption), i);
            h.insert(key(fields[i].field), i);
            for (const QString &a : fields[i].aliases)
                h.insert(key(a), i);
        }
        return h;
    }();
    const QString k = key(header);
    return k.isEmpty() ? -1 : byKey.value(k, -1);
}

int indexOf(const QString &field)
{
    const QList<ImportField> &fields = all();
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace vorn::ProductImportFields
