// Every translation is complete and keeps what the program fills in or
// reads from its text: the fields in braces, %1 and %n, the line break that
// ends a heading, a menu entry's mnemonic and the key after its tab.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QXmlStreamReader>

#include <map>
#include <string>
#include <vector>

namespace {

struct Entry {
    QString context;
    QString source;
    QStringList translations;  // one, or one per plural form
    QString type;              // "unfinished", "vanished", "obsolete", or empty
    bool numerus = false;
};

std::vector<Entry> ReadTs(const QString& path) {
    std::vector<Entry> entries;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    QXmlStreamReader xml(&file);
    QString context;
    Entry entry;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const auto name = xml.name();
        if (name == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (name == QLatin1String("message")) {
            entry = {};
            entry.context = context;
            entry.numerus = xml.attributes().value("numerus") == QLatin1String("yes");
        } else if (name == QLatin1String("source")) {
            entry.source = xml.readElementText();
        } else if (name == QLatin1String("translation")) {
            entry.type = xml.attributes().value("type").toString();
            if (!entry.numerus)
                entry.translations << xml.readElementText();
            else
                entries.push_back(entry);
            if (!entry.numerus)
                entries.push_back(entry);
        } else if (name == QLatin1String("numerusform")) {
            entries.back().translations << xml.readElementText();
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return entries;
}

// The fields a text names, sorted: {file}, %1, %n, ...
QStringList Fields(const QString& text) {
    static const QRegularExpression field(R"(\{[A-Za-z]+\}|%[1-9n])");
    QStringList found;
    for (auto it = field.globalMatch(text); it.hasNext();)
        found << it.next().captured();
    found.sort();
    return found;
}

// How many mnemonics a text marks: '&' before a letter, "&&" being none.
int Mnemonics(const QString& text) {
    int count = 0;
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&')
            continue;
        if (text[i + 1] == '&')
            ++i;
        else if (text[i + 1].isLetter())
            ++count;
    }
    return count;
}

TEST(Translations, EveryTextIsTranslatedAndKeepsItsFields) {
    for (const QString& path : QString(QUIRELLE_TS_FILES).split('|', Qt::SkipEmptyParts)) {
        const std::vector<Entry> entries = ReadTs(path);
        EXPECT_GT(entries.size(), 100u) << path.toStdString();
        for (const Entry& e : entries) {
            const std::string where =
                (e.context + ": " + e.source).toStdString() + " (" + path.toStdString() + ")";
            EXPECT_EQ(e.type, QString()) << where;
            ASSERT_FALSE(e.translations.isEmpty()) << where;
            for (const QString& translation : e.translations) {
                EXPECT_FALSE(translation.isEmpty()) << where;
                QStringList wanted = Fields(e.source);
                QStringList given = Fields(translation);
                // A singular form may name its one picture without %n.
                if (e.numerus && !given.contains("%n"))
                    wanted.removeAll("%n");
                EXPECT_EQ(given, wanted) << where << " -> " << translation.toStdString();
                EXPECT_EQ(translation.endsWith('\n'), e.source.endsWith('\n')) << where;
                EXPECT_EQ(translation.count('\t'), e.source.count('\t')) << where;
                EXPECT_EQ(Mnemonics(translation) > 0, Mnemonics(e.source) > 0)
                    << where << " -> " << translation.toStdString();
            }
        }
    }
}

}  // namespace
