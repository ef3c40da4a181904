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
    // Empty when the file cannot be read.
    static std::optional<TIniFile> load(const QString& path);

    QString ReadString(const QString& section, const QString& key, const QString& def = {}) const;
    bool SectionExists(const QString& section) const;

  private:
    struct Entry {
        QString section, key, value;
    };
    QList<Entry> m_entries;
    QList<QString> m_sections;
};
