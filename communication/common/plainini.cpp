/*
 * Loads an INI text into a map from "Section/Key" to string when constructed, serves lookups and
 * changes from that map, and writes the map back on save. Loading, reading and changing put keys
 * through the same canonical spelling, so a declared setting has one entry whatever its letter
 * case. A change stays in memory until save. Since the file is rebuilt from the map, comment lines
 * and lines without a key are not carried over.
 */
#include "plainini.h"

#include "exceptions.h"
#include "filesave.h"

#include <QFile>
#include <QFileInfo>

namespace quillet::comm {

namespace {

// With "SMTP/Host" declared, "smtp/HOST" gives "SMTP/Host". An undeclared key comes back as it
// was, so its letter case still matters in the map.
QString canonicalKey(const QStringList &keyOrder, const QString &key)
{
    for (const QString &k : keyOrder)
        if (k.compare(key, Qt::CaseInsensitive) == 0)
            return k;
    return key;
}

QString sectionOf(const QString &key) { return key.contains(u'/') ? key.section(u'/', 0, 0) : QString(); }

} // namespace

PlainIni::PlainIni(const QString &fileName, const QStringList &keyOrder)
    : m_fileName(fileName), m_keyOrder(keyOrder)
{
    QFile f(fileName);
    // A file that cannot be opened leaves the map empty, so lookups give their fallback.
    if (f.open(QIODevice::ReadOnly))
        m_values = parse(f.readAll(), keyOrder);
}

QVariant PlainIni::value(const QString &key, const QVariant &fallback) const
{
    const auto it = m_values.constFind(canonicalKey(m_keyOrder, key));
    return it == m_values.cend() ? fallback : QVariant(*it);
}

void PlainIni::setValue(const QString &key, const QVariant &value)
{
    m_values.insert(canonicalKey(m_keyOrder, key), value.toString());
}

QMap<QString, QString> PlainIni::parse(const QByteArray &text, const QStringList &keyOrder)
{
    QMap<QString, QString> values;
    QString section;
    const QStringList lines = QString::fromUtf8(text).split(u'\n');
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            section = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // -1 means there is no '=', 0 means there is no name before it. The first '=' splits the
        // line, so "Senha=ab==" gives the value "ab==".
        if (eq <= 0)
            continue;
        const QString name = line.left(eq).trimmed();
        QString value = line.mid(eq + 1).trimmed();
        // The size test keeps a lone quote from counting as both the opening and the closing one.
        if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
            value = value.mid(1, value.size() - 2);
        const QString key = canonicalKey(keyOrder, section.isEmpty() ? name : section + u'/' + name);
        if (!values.contains(key)) // the first occurrence wins, as on Windows
            values.insert(key, value);
    }
    return values;
}

QByteArray PlainIni::render(const QMap<QString, QString> &values, const QStringList &keyOrder)
{
    // Declared keys first, in their order; any other key after them.
    QStringList order;
    for (const QString &k : keyOrder)
        if (values.contains(k))
            order << k;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        if (!order.contains(it.key()))
            order << it.key();
    // Sections in the order of their first key.
    QStringList sections;
    for (const QString &k : order)
        if (!sections.contains(sectionOf(k)))
            sections << sectionOf(k);
    QByteArray out;
    for (const QString &s : sections) {
        if (!out.isEmpty())
            out += "\n";
        if (!s.isEmpty())
            out += "[" + s.toUtf8() + "]\n";
        // Walking the whole order for each section gathers its keys under one header even when
        // they are not neighbours in the list.
        for (const QString &k : order) {
            if (sectionOf(k) != s)
                continue;
            // A value is one line; line breaks would start new keys.
            QString v = values.value(k);
            v.replace(u'\r', u' ').replace(u'\n', u' ');
            out += (s.isEmpty() ? k : k.section(u'/', 1)).toUtf8() + "=" + v.toUtf8() + "\n";
        }
    }
    return out;
}

bool PlainIni::save(bool ownerOnly, QString *error) const
{
    try {
        // The folder is restricted before the file is written into it; if that fails, no write is
        // tried.
        if (ownerOnly && !makeOwnerOnlyFolder(QFileInfo(m_fileName).absolutePath(), error))
            return false;
        saveFileAtomically(m_fileName, render(m_values, m_keyOrder),
                           ownerOnly ? FileAccess::OwnerOnly : FileAccess::Keep);
        return true;
    } catch (const Exception &e) {
        if (error)
            *error = e.message();
        return false;
    }
}

std::unique_ptr<PlainIni> openPlainIni(const QString &fileName, const QStringList &keyOrder)
{
    return std::make_unique<PlainIni>(fileName, keyOrder);
}

} // namespace quillet::comm
