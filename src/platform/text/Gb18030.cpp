/*
 * Converts between text and GB18030 bytes with Qt's codecs, falling back to the local 8-bit
 * encoding when no GB18030 codec is available, and tells UTF-8 input from GB18030.
 */
#include "Gb18030.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace vorn {

QString decodeGb18030(const char *text)
{
    if (!text)
        return QString();
    return decodeGb18030(QByteArray(text));
}

QString decodeGb18030(const QByteArray &bytes)
{
    QStringDecoder dec("GB18030");
    if (!dec.isValid())
        return QString::fromLocal8Bit(bytes);
    return dec.decode(bytes);
}

QByteArray encodeGb18030(const QString &text)
{
    QStringEncoder enc("GB18030");
    if (!enc.isValid())
        return text.toLocal8Bit();
    return enc.encode(text);
}

QString decodeUtf8OrGb18030(const QByteArray &bytes)
{
    QByteArray b = bytes;
    if (b.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(b.mid(3));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString s = utf8.decode(b);
    // One invalid sequence anywhere sends the whole buffer to GB18030; pure ASCII is valid UTF-8
    // and is returned here.
    if (!utf8.hasError())
        return s;
    return decodeGb18030(b);
}

} // namespace vorn
