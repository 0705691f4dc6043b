// The tagged file of a TIniManager: reading it into the tree and rendering
// the tree back into lines.

#include "inimanager.h"

#include "storeguard_p.h"
#include "tagfile.h"
#include "textfile.h"

#include <QCollator>
#include <QCoreApplication>
#include <QDate>
#include <QFileInfo>
#include <QLocale>
#include <QStringBuilder>

#include <algorithm>

namespace quillet {

using namespace store;

namespace {

const QString kValueIndent = QStringLiteral("      ");

// A name or a single value is one line of the file: whatever follows a line
// break inside it would otherwise be read back as tag lines of its own.
QString firstLine(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] == u'\r' || text[i] == u'\n')
            return text.left(i);
    return text;
}

QString singleValue(const QString &text) { return TrimControl(firstLine(TrimControl(text))); }

// The lines of a multi-line value; a stored line holding line breaks becomes
// several lines, as it would when read back.
void appendMultLines(const QString &line, QStringList &out)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == u'\r' || c == u'\n') {
            out.append(TrimControl(QStringView(line).sliced(start, i - start)));
            if (c == u'\r' && i + 1 < line.size() && line[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    out.append(TrimControl(QStringView(line).sliced(start)));
}

// Names sorted by the locale's collation without regard to letter case,
// ascending or descending.
QStringList orderedNames(QStringList names, TTagOrd order)
{
    QCollator collator(QLocale::system());
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(names.begin(), names.end(),
                     [&](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    if (order == toDesc)
        std::reverse(names.begin(), names.end());
    return names;
}

QString applicationTitle()
{
    const QString title = QCoreApplication::applicationName();
    return title.isEmpty() ? QStringLiteral("Quillet") : title;
}

} // namespace

// ------------------------------------------------------------------ writer

void TIniKey::GetBody()
{
    setErrorContext(kUnitKeys, QStringLiteral("GetBody"), QStringLiteral("Montagem do body"));
    FBody.clear();
    guardedVoid([&] {
        // The value is rendered first: a key whose value does not fit its type
        // leaves no text at all, so it is missing from the file.
        QStringList values;
        switch (FType) {
        case ktInt:
            values.append(kValueIndent + QString::number(store::variantToInt32(FValue)));
            break;
        case ktString:
            values.append(kValueIndent + singleValue(store::variantToText(FValue)));
            break;
        case ktBool:
            values.append(kValueIndent +
                          (store::variantToBool(FValue) ? QStringLiteral("True") : QStringLiteral("False")));
            break;
        case ktFloat:
            values.append(kValueIndent + FormatFloat(store::variantToDouble(FValue)));
            break;
        case ktMult:
            for (const QString &l : FValueMult)
                appendMultLines(l, values);
            break;
        case ktUnknow:
            values.append(kValueIndent);
            break;
        }
        FBody.reserve(values.size() + 2);
        FBody.append(QStringLiteral("    <Key Nome=\"") % firstLine(FNome) % QStringLiteral("\" Tipo=\"") %
                     KeyTypeWord(FType) % QStringLiteral("\">"));
        FBody += values;
        FBody.append(QStringLiteral("    </key>"));
    });
}

void TIniHeader::GetBody()
{
    setErrorContext(kUnitHeaders, QStringLiteral("GetBody"), QStringLiteral("Header body get"));
    FBody.clear();
    guardedVoid([&] {
        FBody.append(QStringLiteral("  <Header Nome=\"") % firstLine(FNome) % QStringLiteral("\">"));
        for (const TIniKeyPtr &k : FKeys) {
            if (k->p_Deleted())
                continue;
            k->GetBody();
            FBody += k->p_Body();
        }
        FBody.append(QStringLiteral("  </Header>"));
    });
}

void TIniSection::GetBody(TTagOrd aHeadOrd)
{
    setErrorContext(kUnitSections, QStringLiteral("GetBody"), QStringLiteral("Section get body"));
    FBody.clear();
    guardedVoid([&] {
        FBody.append(QStringLiteral("<Section Nome=\"") % firstLine(FNome) % QStringLiteral("\">"));
        for (const TIniKeyPtr &k : FKeys) {
            if (k->p_Deleted())
                continue;
            k->GetBody();
            FBody += k->p_Body();
        }
        FHeaderOrd = aHeadOrd;
        auto render = [&](TIniHeader *h) {
            if (!h || h->p_deleted())
                return;
            h->GetBody();
            FBody += h->p_Body();
        };
        if (aHeadOrd == toNone) {
            for (const auto &h : FHeaders)
                render(h.get());
        } else {
            GetHeaderList();
            for (const QString &name : orderedNames(FHeaderList, aHeadOrd))
                if (GetHeader(name))
                    render(FHeader);
        }
        FBody.append(QStringLiteral("</Section>"));
    });
}

void TIniManager::GetBody(const QString &aDesc, TTagOrd aSecOrd, TTagOrd aHeadOrd)
{
    setErrorContext(kUnitManager, QStringLiteral("GetBody"));
    FBody = QStringList();
    guardedVoid([&] {
        FBody.append(NoticeLine());
        // A description read from the file stays; a new file takes the caller's.
        const QString desc = FDesc.isEmpty() ? aDesc : FDesc;
        FBody.append(QStringLiteral("<Manager ") % firstLine(applicationTitle()) % QStringLiteral(" Desc=\"") %
                     firstLine(desc) % QStringLiteral("\">"));
        FTagOrd = aSecOrd;
        auto render = [&](TIniSection *s) {
            if (!s || s->p_Deleted())
                return;
            s->GetBody(aHeadOrd);
            FBody += s->p_Body();
        };
        if (aSecOrd == toNone) {
            for (const auto &s : FSections)
                render(s.get());
        } else {
            GetSectionList();
            if (FSecCount > 0)
                for (const QString &name : orderedNames(FSectionList, aSecOrd))
                    if (GetSection(name))
                        render(FSection);
        }
        FBody.append(QStringLiteral("</Manager>"));
    });
}

bool TIniManager::Save(const QString &aDesc, TTagOrd aSecOrd, TTagOrd aHeadOrd)
{
    setErrorContext(kUnitManager, QStringLiteral("Save"), QStringLiteral("Manager save"));
    FSaveError.clear();
    return store::guarded(false, [&] {
        GetBody(aDesc, aSecOrd, aHeadOrd);
        if (FSaeveEncrypted)
            EncryptLines(FBody);
        // Rendering moved the context into the items; the write is Save's own step.
        setErrorContext(kUnitManager, QStringLiteral("Save"), QStringLiteral("Manager save"));
        writeTextLines(FullFileName(), FBody, TextEncoding::Windows1252,
                       FOwnerOnly ? FileAccess::OwnerOnly : FileAccess::Keep);
        return true;
    }, &FSaveError);
}

bool TIniManager::Backup(const QString &aDesc)
{
    setErrorContext(kUnitManager, QStringLiteral("Backup"), QStringLiteral("Manager backup"));
    FSaveError.clear();
    return store::guarded(false, [&] {
        GetBody(aDesc, toNone, toNone);
        FBody.insert(0, QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat));
        setErrorContext(kUnitManager, QStringLiteral("Backup"), QStringLiteral("Manager backup"));
        writeTextLines(BackupFileName(), FBody, TextEncoding::Windows1252,
                       FOwnerOnly ? FileAccess::OwnerOnly : FileAccess::Keep);
        return true;
    }, &FSaveError);
}

// ------------------------------------------------------------------ reader

bool TIniManager::Load()
{
    setErrorContext(kUnitManager, QStringLiteral("Load"), QStringLiteral("Load do Manager"));
    return store::guarded(false, [&] {
        const QString name = FullFileName();
        if (!QFileInfo::exists(name)) {
            FBody.clear();
            return false;
        }
        QStringList lines = readTextLines(name);
        // A file saved enciphered is read back, and saved again, enciphered.
        if (DecryptLinesIfEnciphered(lines))
            FSaeveEncrypted = true;
        FBody = std::move(lines);
        return !FBody.isEmpty();
    });
}

namespace {
// A header or key line before the first section has nowhere to go. Every log
// entry rewrites the whole log file, so a damaged file full of such lines is
// logged line by line only up to a limit, then once with the count.
class OrphanLines {
public:
    static constexpr int kLogged = 10;

    void report(const QString &operation, const QString &phrase, qsizetype lineIndex, const QString &line)
    {
        setErrorContext(kUnitSections, operation, phrase);
        m_operation = operation;
        m_phrase = phrase;
        if (++m_count <= kLogged)
            store::reportFailure(
                QStringLiteral("Linha %1 fora de uma seção ignorada: %2").arg(lineIndex + 1).arg(line.trimmed().left(200)));
    }
    void finish()
    {
        if (m_count <= kLogged)
            return;
        setErrorContext(kUnitSections, m_operation, m_phrase);
        store::reportFailure(QStringLiteral("Mais %1 linhas fora de uma seção ignoradas").arg(m_count - kLogged));
    }

private:
    int m_count = 0;
    QString m_operation;
    QString m_phrase;
};
} // namespace

void TIniManager::BuildStructure(bool aNoLoad)
{
    if (!aNoLoad && !Load())
        return;

    const QString &none = NoneName();
    QString header = none;
    const QStringList lines = FBody; // the writes below never touch the text, but keep a stable copy
    const qsizetype n = lines.size();
    OrphanLines orphans;

    // The last line is never examined: it is the closing manager line.
    for (qsizetype i = 0; i + 1 < n; ++i) {
        const QString &line = lines[i];
        if (IsSectionEnd(line))
            continue;
        if (IsHeaderEnd(line)) {
            header = none;
            continue;
        }
        if (IsKeyEnd(line))
            continue;

        switch (TagKind(line)) {
        case tkManager:
            FDesc = TagAttribute(line, u"Desc");
            break;
        case tkSection:
            CreateSection(TagAttribute(line, u"Nome"));
            break;
        case tkHeader:
            header = TagAttribute(line, u"Nome");
            if (FSection)
                FSection->InsertHeader(header);
            else
                orphans.report(QStringLiteral("InsertHeader"), QStringLiteral("Section header insert"), i, line);
            break;
        case tkKey: {
            const TKeyType type = KeyTypeOf(TagAttribute(line, u"Tipo"));
            const QString name = TagAttribute(line, u"Nome");
            if (type == ktUnknow)
                break;
            if (type == ktMult) {
                qsizetype end = i + 1;
                while (end < n && !lines[end].contains(u"</key"))
                    ++end;
                const QStringList value = lines.mid(i + 1, end - i - 1);
                if (FSection)
                    FSection->WriteMult(name, value, ktMult, header);
                else
                    orphans.report(QStringLiteral("WriteMult"), QStringLiteral("Section mult write"), i, line);
                i = end - 1; // go on at the closing line
                break;
            }
            // Conversion errors are not caught: they reach whoever creates the store.
            const QVariant value = ParseValue(lines[i + 1], type);
            if (FSection)
                FSection->WriteKey(name, value, type, header);
            else
                orphans.report(QStringLiteral("WriteKey"), QStringLiteral("Section key write"), i, line);
            ++i; // past the value line
            break;
        }
        case tkOther:
            break;
        }
    }
    orphans.finish();
}

} // namespace quillet
