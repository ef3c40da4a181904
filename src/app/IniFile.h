#pragma once

#include <QList>
#include <QString>
#include <optional>

// A small reader of the configuration file's INI layout: "[Section]" lines and "key=value" lines.
// Sections and keys are matched with their surrounding blanks removed and in any letter case,
// so the stored key " Branch" is found as " Branch" or "Branch". Values lose the blanks around
// them and one pair of enclosing quotes, as the platform's INI routine reads them; everything
// else after the first "=" stays (passwords may hold ";", "%", "\" or ",").
// A key that occurs twice in a section reads as its first occurrence.
class TIniFile {
  public:
    static TIniFile fromText(const QString& text);
    // The file's bytes: UTF-8 or UTF-16 after their byte-order mark, else UTF-8 or, failing
    // that, a single-byte code page. Empty when they are not text (control characters other
    // than tabs, line ends and form feeds: a binary or garbled file).
    static std::optional<TIniFile> fromBytes(const QByteArray& bytes);
    // Empty when the file cannot be read or is not text.
    static std::optional<TIniFile> load(const QString& path);

    QString ReadString(const QString& section, const QString& key, const QString& def = {}) const;
    bool SectionExists(const QString& section) const;
    bool KeyExists(const QString& section, const QString& key) const;
    // Nothing but blanks and line ends.
    bool isBlank() const { return m_blank; }

  private:
    struct Entry {
        QString section, key, value;
    };
    QList<Entry> m_entries;
    QList<QString> m_sections;
    bool m_blank = true;
};
