#include "app/IniFile.h"

#include <QFile>
#include <QStringDecoder>

namespace {
QString norm(const QString& s) { return s.trimmed().toCaseFolded(); }

// As the platform's INI routine reads a value: the blanks around it go, then one pair of
// enclosing quotes (single or double); what lies inside stays as written.
QString iniValue(const QString& raw) {
    qsizetype b = 0, e = raw.size();
    while (b < e && (raw[b] == u' ' || raw[b] == u'\t')) ++b;
    while (e > b && (raw[e - 1] == u' ' || raw[e - 1] == u'\t')) --e;
    if (e - b >= 2 && (raw[b] == u'"' || raw[b] == u'\'') && raw[e - 1] == raw[b]) {
        ++b;
        --e;
    }
    return raw.mid(b, e - b);
}
}  // namespace

TIniFile TIniFile::fromText(const QString& text) {
    TIniFile ini;
    ini.m_blank = text.trimmed().isEmpty();
    QString section;
    bool inSection = false;
    const QStringList lines = text.split(u'\n');
    for (QString line : lines) {
        if (line.endsWith(u'\r')) line.chop(1);
        const QString t = line.trimmed();
        if (t.isEmpty() || t.startsWith(u';')) continue;
        if (t.startsWith(u'[')) {
            const qsizetype close = t.indexOf(u']');
            if (close > 0) {
                section = norm(t.mid(1, close - 1));
                inSection = true;
                if (!ini.m_sections.contains(section)) ini.m_sections.append(section);
            }
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (!inSection || eq < 0) continue;  // keys before the first section belong to none
        ini.m_entries.append({section, norm(line.left(eq)), iniValue(line.mid(eq + 1))});
    }
    return ini;
}

std::optional<TIniFile> TIniFile::fromBytes(const QByteArray& raw) {
    QByteArray bytes = raw;
    QString text;
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        // Saved as "Unicode" by a Windows editor.
        QStringDecoder utf16(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE
                                                          : QStringDecoder::Utf16BE);
        text = utf16(bytes.mid(2));
        if (utf16.hasError()) return std::nullopt;
    } else {
        if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
        // Files saved by older editors may be in a single-byte code page rather than UTF-8.
        QStringDecoder utf8(QStringDecoder::Utf8);
        text = utf8(bytes);
        if (utf8.hasError()) text = QString::fromLatin1(bytes);
    }
    for (const QChar c : std::as_const(text)) {
        const char16_t u = c.unicode();
        if (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r' && u != u'\f' && u != u'\v' &&
            u != 0x1A)
            return std::nullopt;
    }
    return fromText(text);
}

std::optional<TIniFile> TIniFile::load(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = f.readAll();
    if (f.error() != QFile::NoError) return std::nullopt;
    return fromBytes(bytes);
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
    const QString s = norm(section), k = norm(key);
    for (const Entry& e : m_entries)
        if (e.section == s && e.key == k) return e.value;
    return def;
}

bool TIniFile::SectionExists(const QString& section) const {
    return m_sections.contains(norm(section));
}

bool TIniFile::KeyExists(const QString& section, const QString& key) const {
    const QString s = norm(section), k = norm(key);
    for (const Entry& e : m_entries)
        if (e.section == s && e.key == k) return true;
    return false;
}
