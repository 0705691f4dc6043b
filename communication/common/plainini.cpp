#include "plainini.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>

namespace quillet::comm {

namespace {

// Every key name any window declared, in declaration order. The files of the
// program hold disjoint key sets, so one list orders them all.
QStringList &knownKeys()
{
    static QStringList keys;
    return keys;
}

QString canonicalKey(const QString &key)
{
    for (const QString &k : knownKeys())
        if (k.compare(key, Qt::CaseInsensitive) == 0)
            return k;
    return key;
}

bool readPlain(QIODevice &device, QSettings::SettingsMap &map)
{
    QString section;
    const QStringList lines = QString::fromUtf8(device.readAll()).split(u'\n');
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            section = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QString name = line.left(eq).trimmed();
        QString value = line.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
            value = value.mid(1, value.size() - 2);
        const QString key = canonicalKey(section.isEmpty() ? name : section + u'/' + name);
        if (!map.contains(key)) // the first occurrence wins, as on Windows
            map.insert(key, value);
    }
    return true;
}

bool writePlain(QIODevice &device, const QSettings::SettingsMap &map)
{
    // Declared keys first, in their order; any other key after them.
    QStringList order;
    for (const QString &k : knownKeys())
        if (map.contains(k))
            order << k;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        if (!order.contains(it.key()))
            order << it.key();
    // Sections in the order of their first key.
    QStringList sections;
    for (const QString &k : order) {
        const QString s = k.contains(u'/') ? k.section(u'/', 0, 0) : QString();
        if (!sections.contains(s))
            sections << s;
    }
    QByteArray out;
    for (const QString &s : sections) {
        if (!out.isEmpty())
            out += "\n";
        if (!s.isEmpty())
            out += "[" + s.toUtf8() + "]\n";
        for (const QString &k : order) {
            const QString ks = k.contains(u'/') ? k.section(u'/', 0, 0) : QString();
            if (ks != s)
                continue;
            // A value is one line; line breaks would start new keys.
            QString v = map.value(k).toString();
            v.replace(u'\r', u' ').replace(u'\n', u' ');
            out += k.section(u'/', 1).toUtf8() + "=" + v.toUtf8() + "\n";
        }
    }
    return device.write(out) == out.size();
}

QSettings::Format plainFormat()
{
    static const QSettings::Format format = QSettings::registerFormat(
        QStringLiteral("ini"), readPlain, writePlain, Qt::CaseSensitive);
    return format;
}

} // namespace

std::unique_ptr<QSettings> openPlainIni(const QString &fileName, const QStringList &keyOrder)
{
    for (const QString &k : keyOrder)
        if (!knownKeys().contains(k))
            knownKeys() << k;
    return std::make_unique<QSettings>(fileName, plainFormat());
}

bool savePlainIni(QSettings &settings, bool ownerOnly)
{
    const QString name = settings.fileName();
    constexpr auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (ownerOnly) {
        // The replacement file takes the permissions of the file it replaces,
        // so the password never sits in a file others can read.
        if (!QFileInfo::exists(name)) {
            QFile f(name);
            if (!f.open(QIODevice::WriteOnly, owner))
                return false;
        } else {
            QFile::setPermissions(name, owner);
        }
    }
    settings.sync();
    if (ownerOnly)
        QFile::setPermissions(name, owner);
    return settings.status() == QSettings::NoError;
}

} // namespace quillet::comm
