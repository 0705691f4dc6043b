// Loading and saving a tagged settings file of 10,000 keys with TIniManager,
// against QSettings (INI format) loading and saving the same data, in the
// same run. Prints the medians and the ratio Quillet/QSettings.

#include "inimanager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <vector>

using namespace quillet;

namespace {

// One generated setting, written to both files. For ktMult the text is in lines and value stays
// invalid; for the other types value holds the data and lines stays empty.
struct Entry {
    QString section;
    QString header; // "None" for an own key
    QString key;
    TKeyType type;
    QVariant value;
    QStringList lines;
};

// A few hundred sections, each with some own keys and headers of 10 to 50 keys.
std::vector<Entry> makeData(int total)
{
    // The fixed seed gives the same data on each start, so figures of separate runs can be
    // compared. Adding or reordering a draw changes everything generated after it.
    QRandomGenerator rng(20150301);
    std::vector<Entry> data;
    data.reserve(std::size_t(total));
    int section = 0;
    // The total is tested in all three loops, so the data stops at exactly that many entries, even
    // in the middle of a header.
    while (int(data.size()) < total) {
        const QString sec = QStringLiteral("Secao_%1").arg(section++);
        // The upper bound is exclusive: 0 to 3 own keys.
        const int own = rng.bounded(0, 4);
        // section is already incremented here, so Secao_2 sees 3 and gets one or two headers,
        // while Secao_0 sees 1 and gets none or one. A section that draws no keys and no headers
        // leaves no entry, only a gap in the numbering.
        const int headers = rng.bounded(0, 2) + (section % 3 == 0 ? 1 : 0);
        // Pass -1 makes the section's own keys; the passes from 0 on make its headers.
        for (int h = -1; h < headers && int(data.size()) < total; ++h) {
            const QString header = h < 0 ? QStringLiteral("None") : QStringLiteral("Grupo_%1").arg(h);
            const int count = h < 0 ? own : rng.bounded(10, 51);
            for (int k = 0; k < count && int(data.size()) < total; ++k) {
                Entry e{sec, header, QStringLiteral("Chave_%1").arg(k), ktInt, {}, {}};
                switch (rng.bounded(5)) {
                case 0:
                    e.type = ktInt;
                    e.value = int(rng.bounded(-100000, 100000));
                    break;
                case 1:
                    e.type = ktString;
                    e.value = QStringLiteral("Valor de configuração %1 /home/usuario/projetos").arg(k);
                    break;
                case 2:
                    e.type = ktBool;
                    e.value = rng.bounded(2) == 1;
                    break;
                case 3:
                    e.type = ktFloat;
                    e.value = rng.generateDouble() * 1000;
                    break;
                default:
                    e.type = ktMult;
                    // One to four lines; n is drawn once, before the loop.
                    for (int l = 0, n = rng.bounded(1, 5); l < n; ++l)
                        e.lines << QStringLiteral("SELECT * FROM TABELA_%1 WHERE ID = %2;").arg(k).arg(l);
                    break;
                }
                data.push_back(std::move(e));
            }
        }
    }
    return data;
}

// QSettings nests groups by slashes, so the header becomes a group of its own:
// Secao_2/Grupo_0/Chave_5, but Secao_2/Chave_5 for an own key. Key numbers restart under each
// header, and without that part they would overwrite each other.
QString settingsKey(const Entry &e)
{
    return e.header == QLatin1String("None") ? e.section + u'/' + e.key
                                             : e.section + u'/' + e.header + u'/' + e.key;
}

// Sorts its own copy. With an even count it takes the upper of the two middle values (index 2 of
// 4); the list must not be empty.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quillet"));
    QTextStream out(stdout);
    // Text that is not a number converts to 0 and is raised to 1, so the medians have at least one
    // value.
    const int reps = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 15;

    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const std::vector<Entry> data = makeData(10000);

    {
        TIniManager m(dir.path(), QStringList(), QStringLiteral("bench"), QStringLiteral(".iniEx"));
        for (const Entry &e : data) {
            if (e.type == ktMult)
                m.WriteMult(e.section, e.key, e.lines, e.header);
            else
                m.WriteKey(e.section, e.key, e.value, e.type, e.header);
        }
        m.Save(QStringLiteral("Benchmark"), toNone, toNone);
        out << "tagged file: " << data.size() << " keys in " << m.p_SecCount() << " sections, "
            << m.p_Body().size() << " lines, " << QFileInfo(m.FullFileName()).size() << " bytes\n";
    }
    const QString iniPath = dir.filePath(QStringLiteral("bench.ini"));
    {
        QSettings s(iniPath, QSettings::IniFormat);
        for (const Entry &e : data)
            s.setValue(settingsKey(e), e.type == ktMult ? QVariant(e.lines) : e.value);
        // Writes the pending values out now, so the size printed next is that of the full file.
        s.sync();
        out << "INI file: " << QFileInfo(iniPath).size() << " bytes\n";
    }

    // Both sides read every value, change one and write the whole file.
    std::vector<double> quillet, qsettings;
    // Both sides take turns within each repetition, so a slow spell of the machine tends to touch
    // both.
    for (int r = 0; r < reps; ++r) {
        QElapsedTimer t;
        t.start();
        {
            TIniManager m(dir.path(), QStringLiteral("bench"), QStringLiteral(".iniEx"));
            // The round number makes the value differ each time, so there is a real change to
            // save.
            m.WriteKey(data.front().section, QStringLiteral("Rodada"), r, ktInt, QStringLiteral("None"));
            m.Save(QStringLiteral("Benchmark"), toNone, toNone);
        }
        // Read after the block closes, so destroying the manager is timed too, as it is for
        // QSettings below.
        quillet.push_back(t.nsecsElapsed() / 1e6);

        t.restart();
        {
            QSettings s(iniPath, QSettings::IniFormat);
            qsizetype touched = 0;
            for (const QString &k : s.allKeys())
                touched += s.value(k).isValid();
            s.setValue(data.front().section + QStringLiteral("/Rodada"), r);
            s.sync();
            // Using the count keeps the reads from being idle work, and zero means that no value
            // came back, so there is nothing to compare.
            if (touched == 0)
                return 1;
        }
        qsettings.push_back(t.nsecsElapsed() / 1e6);
    }

    const double q = median(quillet), s = median(qsettings);
    out << "repetitions: " << reps << "\n";
    out << "Quillet TIniManager load+save: median " << QString::number(q, 'f', 2) << " ms\n";
    out << "QSettings (IniFormat) load+save: median " << QString::number(s, 'f', 2) << " ms\n";
    out << "ratio Quillet/QSettings: " << QString::number(q / s, 'f', 2) << " (target at most 2)\n";
    return 0;
}
