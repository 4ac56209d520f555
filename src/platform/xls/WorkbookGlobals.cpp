#include "WorkbookGlobals.h"

#include "BiffRecords.h"
#include "SharedStringTable.h"

namespace vorn {

namespace {

void putFont(BiffBuffer &out, bool bold)
{
    const qsizetype r = out.beginRecord(biff::Font);
    out.putU16(240);          // 12 pt, in twentieths of a point
    out.putU16(bold ? 1 : 0); // old bold flag, still read by some; not italic, not struck out
    out.putU16(0x7FFF);       // automatic colour
    out.putU16(bold ? 700 : 400);
    out.putU16(0);  // no super- or subscript
    out.putU8(0);   // no underline
    out.putU8(0);   // family
    out.putU8(134); // GB2312 character set, the usual one for SimSun
    out.putU8(0);
    out.putShortUnicodeString(u"宋体");
    out.endRecord(r);
}

void putFormat(BiffBuffer &out, quint16 index, QStringView code)
{
    const qsizetype r = out.beginRecord(biff::Format);
    out.putU16(index);
    out.putUnicodeString(code);
    out.endRecord(r);
}

// usedAttributes: for a cell format, the groups that differ from its style (number format
// 0x04, font 0x08, alignment 0x10); for a style format, the groups it leaves alone.
void putXf(BiffBuffer &out, quint16 font, quint16 format, bool style, quint8 alignment,
           quint8 usedAttributes)
{
    const qsizetype r = out.beginRecord(biff::Xf);
    out.putU16(font);
    out.putU16(format);
    out.putU16(style ? 0xFFF5 : 0x0001); // locked; a style has no parent, a cell has style 0
    out.putU8(alignment);
    out.putU8(0); // no rotation
    out.putU8(0); // no indent
    out.putU8(usedAttributes);
    out.putU32(0); // no borders
    out.putU32(0);
    out.putU16(0x20C0); // system window colours, no fill
    out.endRecord(r);
}

constexpr quint16 FormatDate = 164;
constexpr quint16 FormatDateTime = 165;
constexpr quint16 FormatTime = 166;
constexpr quint8 AlignBottom = 0x20;
constexpr quint8 AlignBottomCentre = 0x22;

} // namespace

void WorkbookGlobals::write(BiffBuffer &out, const SharedStringTable &sst)
{
    qsizetype r = out.beginRecord(biff::Bof);
    out.putU16(0x0600); // BIFF8
    out.putU16(0x0005); // workbook globals
    out.putU16(0x0DBB);
    out.putU16(0x07CC);
    out.putU32(0);
    out.putU32(6);
    out.endRecord(r);

    out.putRecord16(biff::InterfaceHdr, 1200);
    out.putRecord16(biff::Mms, 0);
    r = out.beginRecord(biff::InterfaceEnd);
    out.endRecord(r);

    r = out.beginRecord(biff::WriteAccess);
    const qsizetype start = out.size();
    out.putUnicodeString(u"VORN");
    while (out.size() - start < 112)
        out.putU8(' ');
    out.endRecord(r);

    out.putRecord16(biff::CodePage, 1200); // UTF-16
    out.putRecord16(biff::Dsf, 0);
    r = out.beginRecord(biff::TabId);
    for (int i = 0; i < m_sheetNames.size() && i < biff::MaxRecordData / 2; ++i)
        out.putU16(quint16(i + 1));
    out.endRecord(r);
    out.putRecord16(biff::WindowProtect, 0);
    out.putRecord16(biff::Protect, 0);
    out.putRecord16(biff::Password, 0);
    out.putRecord16(biff::Backup, 0);
    out.putRecord16(biff::HideObj, 0);

    r = out.beginRecord(biff::Window1);
    out.putU16(0);
    out.putU16(0);
    out.putU16(0x4000);
    out.putU16(0x2000);
    out.putU16(0x0038); // scroll bars and sheet tabs shown
    out.putU16(0);      // first sheet active
    out.putU16(0);
    out.putU16(1);
    out.putU16(0x0258);
    out.endRecord(r);

    out.putRecord16(biff::DateMode, 0); // 1900 date system
    out.putRecord16(biff::Precision, 1);
    out.putRecord16(biff::BookBool, 0);

    // Font index 4 does not exist in BIFF: the fifth record, the bold one, is font 5.
    for (int i = 0; i < 4; ++i)
        putFont(out, false);
    putFont(out, true);

    putFormat(out, FormatDate, u"yyyy-mm-dd");
    putFormat(out, FormatDateTime, u"yyyy-mm-dd hh:mm:ss");
    putFormat(out, FormatTime, u"hh:mm:ss");

    // Excel expects the fifteen style formats and the default cell format at 0-15.
    putXf(out, 0, 0, true, AlignBottom, 0x00);
    for (int i = 1; i < 15; ++i)
        putXf(out, 0, 0, true, AlignBottom, 0xF4);
    putXf(out, 0, 0, false, AlignBottom, 0x00);          // biff::XfGeneral
    putXf(out, 0, FormatDate, false, AlignBottom, 0x04); // biff::XfDate
    putXf(out, 0, FormatDateTime, false, AlignBottom, 0x04);
    putXf(out, 0, FormatTime, false, AlignBottom, 0x04);
    putXf(out, 5, 0, false, AlignBottomCentre, 0x18); // biff::XfCaption

    r = out.beginRecord(biff::Style);
    out.putU16(0x8000); // built-in style on XF 0
    out.putU8(0);       // "Normal"
    out.putU8(0xFF);
    out.endRecord(r);

    m_positionFields.clear();
    for (const QString &name : m_sheetNames) {
        r = out.beginRecord(biff::BoundSheet);
        m_positionFields.push_back(out.size());
        out.putU32(0);
        out.putU8(0); // visible
        out.putU8(0); // worksheet
        out.putShortUnicodeString(name);
        out.endRecord(r);
    }

    sst.writeTo(out);

    r = out.beginRecord(biff::Eof);
    out.endRecord(r);
}

void WorkbookGlobals::setSheetPosition(BiffBuffer &out, int sheet, quint32 position) const
{
    out.patchU32(m_positionFields[size_t(sheet)], position);
}

} // namespace vorn
