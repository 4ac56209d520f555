#include "PinyinInitials.h"

#include "platform/text/ModuleLog.h"

#include <QByteArray>
#include <QCache>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtGlobal>

#include <algorithm>
#include <array>
#include <mutex>
#include <vector>

#include <unistd.h>

#include <pinyin.h>

namespace vorn {
namespace {

bool isHan(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0x3400 && u <= 0x4DBF);
}

// pinyin.h leaves ChewingKey incomplete, yet its arrays of keys are the caller's to create.
// A key is one packed 16-bit word (initial, middle, final, tone) in every libpinyin of this
// ABI (soname 15).
constexpr guint kChewingKeySize = 2;

// libpinyin's phrase reading costs a few hundred microseconds, nearly all of it in bigram
// look-ups in Berkeley DB, however short the text. A list repeats the same Chinese words under
// ever new codes ("CP12全棉", "CP13全棉"), so the readings are kept per run of Chinese
// characters; the bound keeps a long session from growing without limit.
constexpr int kRunCacheEntries = 16384;

// Every pinyin syllable begins with an ASCII letter (lü and nü too).
QChar initialOf(const char *syllable)
{
    return QChar::fromLatin1(*syllable).toUpper();
}

// "chang'rong'mian" -> "CRM", the form the export iterator hands out.
QString initialsOfJoined(const char *pinyin)
{
    QString initials;
    bool atStart = true;
    for (const char *p = pinyin; *p; ++p) {
        if (*p == '\'') {
            atStart = true;
        } else if (atStart) {
            initials += initialOf(p);
            atStart = false;
        }
    }
    return initials;
}

// libpinyin insists on a folder of its own for what it learns. It never learns here: nothing
// calls pinyin_train, pinyin_remember_user_input or pinyin_save, so the folder stays empty and
// every run reads the system dictionaries alone. The folder is in the user's data location
// (~/.local/share/vorn/pinyin) and must be ours alone, or files put there by someone else
// would be read as our learned phrases.
bool isOwnPrivateFolder(const QString &path)
{
    const QFileInfo info(path);
    const bool othersMayWrite =
        info.permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther);
    return info.isDir() && !info.isSymLink() && info.ownerId() == ::getuid() && info.isWritable() &&
           !othersMayWrite;
}

// libpinyin reads the versions of what it learned from user.conf and says on the terminal
// that it cannot open it when it is missing; a user.conf with the system tables' versions
// says that nothing was learned yet.
void writeUserConf(const QString &folder)
{
    const QString path = folder + QStringLiteral("/user.conf");
    if (QFileInfo::exists(path))
        return;
    QFile table(QStringLiteral(VORN_PINYIN_DATADIR "/table.conf"));
    if (!table.open(QIODevice::ReadOnly))
        return;
    const QString text = QString::fromLatin1(table.readAll());
    static const QRegularExpression binary(QStringLiteral("binary format version:(\\d+)"));
    static const QRegularExpression model(QStringLiteral("model data version:(\\d+)"));
    const QRegularExpressionMatch b = binary.match(text);
    const QRegularExpressionMatch m = model.match(text);
    if (!b.hasMatch() || !m.hasMatch())
        return;
    QSaveFile conf(path);
    if (!conf.open(QIODevice::WriteOnly))
        return;
    conf.write(QStringLiteral("binary format version:%1\nmodel data version:%2\n\n")
                   .arg(b.captured(1), m.captured(1))
                   .toLatin1());
    conf.commit();
}

QString privateUserDirectory()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!data.isEmpty()) {
        const QString path = data + QStringLiteral("/vorn/pinyin");
        QDir().mkpath(data + QStringLiteral("/vorn"));
        QDir().mkdir(path,
                     QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (isOwnPrivateFolder(path)) {
            writeUserConf(path);
            return path;
        }
    }
    // No data location of our own: a fresh folder for this process, removed at exit.
    static QTemporaryDir fallback(QDir::tempPath() + QStringLiteral("/vorn-pinyin-XXXXXX"));
    if (!fallback.isValid())
        return QString();
    writeUserConf(fallback.path());
    return fallback.path();
}

class PinyinReader
{
public:
    // Never destroyed: a list may still be asking from another thread while statics are torn
    // down at exit, and libpinyin has nothing to flush.
    static PinyinReader &instance()
    {
        static PinyinReader *const reader = new PinyinReader;
        return *reader;
    }

    QString initials(QStringView text);

private:
    PinyinReader();
    void loadPreferredReadings();

    bool segment(QStringView run, std::vector<phrase_token_t> &tokens);
    void appendRun(QStringView run, QString &out, bool mayCut);
    void appendCharacter(QChar c, QString &out);
    QString tokenInitials(phrase_token_t token);
    QString firstReading(phrase_token_t token);

    std::mutex m_mutex; // libpinyin's instance keeps the last segmentation: one caller at a time
    pinyin_context_t *m_context = nullptr;
    pinyin_instance_t *m_instance = nullptr;
    // Per phrase library: the initials of the most frequent reading of every phrase that has
    // more than one, keyed by the phrase's UTF-8 text.
    std::array<QHash<QByteArray, QString>, PHRASE_INDEX_LIBRARY_COUNT> m_preferred;
    // Initials of every token met so far; bounded by the size of the dictionaries.
    QHash<phrase_token_t, QString> m_tokens;
    QCache<QString, QString> m_runs{kRunCacheEntries};
};

namespace {

// Pinyin initials are a convenience: without them the dictionary still works, so this is said on
// the terminal and in the log, never in a message.
void warn(const QString &what)
{
    qWarning("vorn: %s", qUtf8Printable(what));
    ModuleLog::write(ModuleLog::Level::Warning, what);
}

} // namespace

PinyinReader::PinyinReader()
{
    const QByteArray userDir = QFile::encodeName(privateUserDirectory());
    if (userDir.isEmpty()) {
        warn(QStringLiteral("libpinyin has no private folder; Chinese text is kept as it stands"));
        return;
    }
    m_context = pinyin_init(VORN_PINYIN_DATADIR, userDir.constData());
    if (!m_context) {
        warn(QStringLiteral("libpinyin found no dictionaries in ") +
             QString::fromUtf8(VORN_PINYIN_DATADIR) +
             QStringLiteral("; Chinese text is kept as it stands"));
        return;
    }
    m_instance = pinyin_alloc_instance(m_context);
    loadPreferredReadings();
}

// A phrase with several readings lists them in no useful order (长: chang, zhang; 重: chong,
// zhong), and only the export iterator tells how often each reading occurs. So the most
// frequent reading of each such phrase is noted once here; a tie keeps the first listed.
void PinyinReader::loadPreferredReadings()
{
    for (guint index = 1; index < PHRASE_INDEX_LIBRARY_COUNT; ++index) {
        export_iterator_t *iter = pinyin_begin_get_phrases(m_context, index);
        QByteArray phrase;
        QString best;
        gint bestCount = 0;
        int readings = 0;
        const auto keep = [&] {
            if (readings > 1)
                m_preferred[index].insert(phrase, best);
        };
        while (pinyin_iterator_has_next_phrase(iter)) {
            gchar *text = nullptr;
            gchar *pinyin = nullptr;
            gint count = -1;
            pinyin_iterator_get_next_phrase(iter, &text, &pinyin, &count);
            // The readings of one phrase come one after another: a library holds each
            // phrase text once.
            if (phrase != text) {
                keep();
                phrase = text;
                readings = 0;
            }
            if (readings == 0 || count > bestCount) {
                best = initialsOfJoined(pinyin);
                bestCount = count;
            }
            ++readings;
            g_free(text);
            g_free(pinyin);
        }
        keep();
        pinyin_end_get_phrases(iter);
    }
}

QString PinyinReader::initials(QStringView text)
{
    QString out;
    out.reserve(text.size());
    std::lock_guard lock(m_mutex);
    qsizetype start = 0;
    while (start < text.size()) {
        const bool han = isHan(text[start]);
        qsizetype end = start + 1;
        while (end < text.size() && isHan(text[end]) == han)
            ++end;
        const QStringView run = text.sliced(start, end - start);
        start = end;
        if (!han || !m_instance) {
            out += run;
            continue;
        }
        const QString key = run.toString();
        if (const QString *cached = m_runs.object(key)) {
            out += *cached;
            continue;
        }
        QString initials;
        appendRun(run, initials, true);
        out += initials;
        m_runs.insert(key, new QString(initials));
    }
    return out;
}

bool PinyinReader::segment(QStringView run, std::vector<phrase_token_t> &tokens)
{
    tokens.clear();
    if (!pinyin_phrase_segment(m_instance, run.toUtf8().constData()))
        return false;
    // One slot per character: a phrase's token where it begins, null_token inside it.
    guint count = 0;
    pinyin_get_n_phrase(m_instance, &count);
    tokens.resize(count, null_token);
    for (guint i = 0; i < count; ++i)
        pinyin_get_phrase_token(m_instance, i, &tokens[i]);
    return true;
}

void PinyinReader::appendRun(QStringView run, QString &out, bool mayCut)
{
    std::vector<phrase_token_t> tokens;
    if (!segment(run, tokens)) {
        if (!mayCut) {
            for (const QChar c : run)
                appendCharacter(c, out);
            return;
        }
        // One character libpinyin does not know fails the whole run (棉鿿布), so the run is
        // cut around such characters and the pieces keep their phrase readings.
        qsizetype start = 0;
        for (qsizetype i = 0; i < run.size(); ++i) {
            if (segment(run.sliced(i, 1), tokens) && !tokens.empty() && tokens[0] != null_token)
                continue;
            if (i > start)
                appendRun(run.sliced(start, i - start), out, false);
            out += run[i];
            start = i + 1;
        }
        if (start < run.size())
            appendRun(run.sliced(start), out, false);
        return;
    }

    qsizetype pos = 0;
    while (pos < run.size()) {
        const phrase_token_t token =
            pos < qsizetype(tokens.size()) ? tokens[size_t(pos)] : null_token;
        const QString initials = token != null_token ? tokenInitials(token) : QString();
        if (!initials.isEmpty() && pos + initials.size() <= run.size()) {
            out += initials;
            pos += initials.size();
        } else {
            appendCharacter(run[pos], out);
            ++pos;
        }
    }
}

// The last resort for a character the phrase reading left out: its own most frequent
// reading, or the character itself when libpinyin has none.
void PinyinReader::appendCharacter(QChar c, QString &out)
{
    std::vector<phrase_token_t> tokens;
    if (segment(QStringView(&c, 1), tokens) && !tokens.empty() && tokens[0] != null_token) {
        const QString initials = tokenInitials(tokens[0]);
        if (initials.size() == 1) {
            out += initials;
            return;
        }
    }
    out += c;
}

QString PinyinReader::tokenInitials(phrase_token_t token)
{
    const auto known = m_tokens.constFind(token);
    if (known != m_tokens.constEnd())
        return *known;

    QString initials;
    guint length = 0;
    gchar *text = nullptr;
    if (pinyin_token_get_phrase(m_instance, token, &length, &text)) {
        const auto &preferred = m_preferred[PHRASE_INDEX_LIBRARY_INDEX(token)];
        const auto found = preferred.constFind(QByteArray(text));
        initials = found != preferred.constEnd() ? *found : firstReading(token);
        if (initials.size() != qsizetype(length))
            initials.clear(); // unreadable: its characters are read one by one instead
    }
    g_free(text);
    m_tokens.insert(token, initials);
    return initials;
}

QString PinyinReader::firstReading(phrase_token_t token)
{
    guint readings = 0;
    if (!pinyin_token_get_n_pronunciation(m_instance, token, &readings) || readings == 0)
        return {};

    QString initials;
    GArray *keys = g_array_new(FALSE, FALSE, kChewingKeySize);
    if (pinyin_token_get_nth_pronunciation(m_instance, token, 0, keys)) {
        for (guint i = 0; i < keys->len; ++i) {
            auto *key = reinterpret_cast<ChewingKey *>(keys->data + i * kChewingKeySize);
            gchar *syllable = nullptr;
            if (pinyin_get_pinyin_string(m_instance, key, &syllable) && syllable && *syllable)
                initials += initialOf(syllable);
            g_free(syllable);
        }
        if (initials.size() != qsizetype(keys->len))
            initials.clear();
    }
    g_array_free(keys, TRUE);
    return initials;
}

} // namespace

QString pinyinInitials(QStringView text)
{
    if (std::none_of(text.begin(), text.end(), isHan))
        return text.toString();
    return PinyinReader::instance().initials(text);
}

} // namespace vorn
