#pragma once

#include <QByteArray>
#include <QString>

namespace vorn {

// Text from the host and from Windows INI files arrives in the GB2312 code page; GB18030 is
// its superset, so decoding with it also takes GBK extensions.
QString decodeGb18030(const char *text); // null pointer gives an empty string
QString decodeGb18030(const QByteArray &bytes);
QByteArray encodeGb18030(const QString &text);

// UTF-8 when the bytes are valid UTF-8 (a BOM is dropped), GB18030 otherwise.
QString decodeUtf8OrGb18030(const QByteArray &bytes);

} // namespace vorn
