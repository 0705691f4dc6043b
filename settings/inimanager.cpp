/*
 * Keeps the tree of a settings store in memory and answers lookups, writes and delete marks on it.
 * A call enters at the manager, which selects or creates a section; the section works on its own
 * keys or passes the call on to one of its headers. Selection is shared state: a successful lookup
 * by name leaves its hit in a member such as FSection, FHeader or FKey, and the following steps
 * work on that member, so the lookup has to come first and its result be tested. NameIndex turns
 * names into vector positions, which hold because items are only appended until the whole tree is
 * dropped.
 */
#include "inimanager.h"

#include "myexception.h"
#include "storeguard_p.h"
#include "tagfile.h"

namespace quillet {

using namespace store;

namespace {


// Works on one UTF-16 unit without any locale: 'b' (98) becomes 'B' (66), while accented letters
// stay as they are, so "não" folds to "NãO" and does not match "NÃO".
inline char16_t foldChar(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }

// Follows the store's name comparison, so "none" and "NONE" also mean the section itself and
// cannot name a real header.
bool isNoneHeader(const QString &aHeader) { return SameName(aHeader, NoneName()); }

// One counter serves the keys of every store in the process, so a rename in one store makes the
// key indexes of the others rebuild as well.
std::uint64_t g_keyRenames = 1;

} // namespace

// Must agree with FoldName: two names are the same here exactly when their folded forms are equal.
// NameIndex uses this function for small containers and folded names for large ones, so a
// difference between the two would change results as a container grows.
bool SameName(QStringView a, QStringView b)
{
    // Folding maps one unit to one unit, so names of different length cannot match.
    if (a.size() != b.size())
        return false;
    const char16_t *pa = a.utf16();
    const char16_t *pb = b.utf16();
    for (qsizetype i = 0; i < a.size(); ++i)
        if (pa[i] != pb[i] && foldChar(pa[i]) != foldChar(pb[i]))
            return false;
    return true;
}

QString FoldName(QStringView name)
{
    QString out = name.toString();
    // The non-const data() detaches the string, so folding in place leaves the caller's text
    // untouched.
    char16_t *p = reinterpret_cast<char16_t *>(out.data());
    for (qsizetype i = 0; i < out.size(); ++i)
        p[i] = foldChar(p[i]);
    return out;
}

namespace store {

std::uint64_t keyRenameGeneration() { return g_keyRenames; }
void bumpKeyRenameGeneration() { ++g_keyRenames; }

void reportFailure(const QString &message)
{
    Reporter().SetiLogString(errorContextLine(message));
}

// The program's own exceptions carry their text as a message of their own; for others the bytes of
// what() are decoded with the local 8-bit encoding.
QString caughtMessage(const std::exception &e)
{
    const auto *own = dynamic_cast<const Exception *>(&e);
    return own ? own->message() : QString::fromLocal8Bit(e.what());
}

void reportCaught(const std::exception &e) { reportFailure(caughtMessage(e)); }

} // namespace store

// ---------------------------------------------------------------- NameIndex

namespace detail {

// Small containers are scanned; beyond that a hash of folded names keeps a
// file of thousands of keys from turning every insertion into a scan.
constexpr std::size_t kScanLimit = 8;

// Walks the items in order and keeps the first position of each folded name. Items named "a", "B",
// "A" give A at 0 and B at 1, the same answer the linear scan in find gives for duplicates.
template <typename Items, typename NameOf>
void NameIndex::rebuild(const Items &items, NameOf nameOf) const
{
    m_map.clear();
    m_map.reserve(qsizetype(items.size()));
    for (std::size_t i = 0; i < items.size(); ++i) {
        QString folded = FoldName(nameOf(items[i]));
        if (!m_map.contains(folded))
            m_map.insert(std::move(folded), int(i));
    }
    m_built = true;
    // Remembers the rename count this map was built at, so that find can tell when a later rename
    // has made it stale.
    m_generation = store::keyRenameGeneration();
}

// Returns a position in items, or -1. Up to eight items are compared one by one and the map is
// neither built nor consulted; the ninth item makes the next lookup build it. The method is const
// because the map is only a cache, held in mutable members.
template <typename Items, typename NameOf>
int NameIndex::find(QStringView name, const Items &items, NameOf nameOf) const
{
    if (items.size() <= kScanLimit) {
        for (std::size_t i = 0; i < items.size(); ++i)
            if (SameName(nameOf(items[i]), name))
                return int(i);
        return -1;
    }
    // Only key indexes track renames. Sections and headers have no setter for their name, so their
    // indexes stay valid until they are reset.
    if (!m_built || (m_trackRenames && m_generation != store::keyRenameGeneration()))
        rebuild(items, nameOf);
    const auto it = m_map.constFind(FoldName(name));
    return it == m_map.cend() ? -1 : it.value();
}

// Call it right after appending an item, with that item's position. It keeps a built map current
// without a full rebuild.
void NameIndex::added(const QString &name, int position)
{
    // Nothing is lost by returning here, since the first rebuild reads all the items anyway.
    if (!m_built)
        return;
    QString folded = FoldName(name);
    // An earlier item with the same folded name keeps its place, as in rebuild.
    if (!m_map.contains(folded))
        m_map.insert(std::move(folded), position);
}

} // namespace detail

namespace {
const QString &keyName(const TIniKeyPtr &k) { return k->p_Nome(); }
const QString &headerName(const std::unique_ptr<TIniHeader> &h) { return h->p_Nome(); }
const QString &sectionName(const std::unique_ptr<TIniSection> &s) { return s->p_Nome(); }
} // namespace

// ------------------------------------------------------------------ TIniKey

TIniKey::TIniKey(TKeyType aType)
    : FNome(NoneName()), FValue(0), FType(aType)
{
    setErrorContext(kUnitKeys, QStringLiteral("Create None"));
}

TIniKey::~TIniKey()
{
    setErrorContext(kUnitKeys, QStringLiteral("Destroy"), QStringLiteral("FreeAndNil FBody, FValueMult"));
}

// The old name is compared before it is overwritten. Changing "port" to "Port" leaves the indexes
// valid, while changing it to "host" raises the counter and makes them rebuild.
void TIniKey::setP_Nome(const QString &aNome)
{
    // The containers' name indexes only need rebuilding when the folded name changes.
    if (!SameName(FNome, aNome))
        store::bumpKeyRenameGeneration();
    FNome = aNome;
}

QVariant TIniKey::GetValue()
{
    setErrorContext(kUnitKeys, QStringLiteral("GetValue"), QStringLiteral("Pega valor"));
    switch (FType) {
    case ktInt:
    case ktString:
    case ktBool:
    case ktFloat:
        return FValue;
    case ktMult:
    case ktUnknow:
        break;
    }
    return QStringLiteral("Vazio");
}

const QStringList &TIniKey::GetValueMult()
{
    setErrorContext(kUnitKeys, QStringLiteral("GetValueMult"), QStringLiteral("Pegando mult value"));
    return FValueMult;
}

// Reads the single value whatever the key's type is; the lines of a multi-line key are not part of
// the result.
QString TIniKey::AsString()
{
    setErrorContext(kUnitKeys, QStringLiteral("AsString ") + FNome);
    return TrimControl(store::variantToText(FValue));
}

// The accepted spellings depend on the type. An integer key is true only for the text "1", so 2
// reads as false; a string key accepts "true" in any letter case but not "1"; a boolean key
// accepts both forms. Other types, and failures caught on the way, give false.
bool TIniKey::AsBool()
{
    setErrorContext(kUnitKeys, QStringLiteral("AsBool: ") + FNome, QStringLiteral("Retornar bool"));
    return guarded(false, [&] {
        switch (FType) {
        case ktInt:
            return AsString() == QLatin1String("1");
        case ktString:
            return SameName(AsString(), u"TRUE");
        case ktBool: {
            const QString s = AsString();
            return SameName(s, u"TRUE") || s == QLatin1String("1");
        }
        default:
            return false;
        }
    });
}

// Only string and float keys yield a number. Other types, integers included, read as 0.0, as does
// text that does not parse, so the result alone does not tell a stored zero from a failure.
double TIniKey::AsFloat()
{
    setErrorContext(kUnitKeys, QStringLiteral("AsFloat ") + FNome, QStringLiteral("retornar float"));
    return guarded(0.0, [&] {
        switch (FType) {
        case ktString: {
            double d = 0;
            return TextToFloat(AsString(), &d) ? d : 0.0;
        }
        case ktFloat:
            return store::variantToDouble(FValue);
        default:
            return 0.0;
        }
    });
}

// Here -1 stands for failure: text that does not parse, a float or multi-line key, or a caught
// error. A stored -1 looks the same to the caller. Boolean keys give 1 or 0.
qint32 TIniKey::AsInt()
{
    setErrorContext(kUnitKeys, QStringLiteral("AsInt ") + FNome, QStringLiteral("Erro ao retornar como inteiro"));
    return guarded(qint32(-1), [&]() -> qint32 {
        switch (FType) {
        case ktInt:
            return store::variantToInt32(FValue);
        case ktString: {
            qint32 n = 0;
            return TextToInt32(AsString(), &n) ? n : -1;
        }
        case ktBool:
            return AsString() == QLatin1String("True") ? 1 : 0;
        default:
            return -1;
        }
    });
}

// Passing false takes the mark off again; the value is kept either way.
void TIniKey::DelKey(bool aDel)
{
    setErrorContext(kUnitKeys, QStringLiteral("DelKey"));
    FDeleted = aDel;
}

// --------------------------------------------------------------- TIniHeader

TIniHeader::TIniHeader(const QString &aNome) : FNome(aNome)
{
    setErrorContext(kUnitHeaders, QStringLiteral("create"));
}

TIniHeader::~TIniHeader()
{
    setErrorContext(kUnitHeaders, QStringLiteral("Destroy"), QStringLiteral("Limpa keys"));
}

// Selects the first key of that name. FKey shares the object with FKeys, so a change made through
// it is a change to the stored key.
bool TIniHeader::GetKey(const QString &aNome)
{
    setErrorContext(kUnitHeaders, QStringLiteral("GetKey"), QStringLiteral("header get key"));
    // Cleared before the search, so a miss or a caught error leaves no position selected.
    FIndex = -1;
    return guarded(false, [&] {
        const int i = FKeyIndexByName.find(aNome, FKeys, keyName);
        if (i < 0) {
            FKey.reset();
            return false;
        }
        FIndex = i;
        FKey = FKeys[std::size_t(i)];
        return true;
    });
}

// Selects by position, from 0 to FCount - 1; any other index clears the selection and answers
// false.
bool TIniHeader::GetKey(int aIndex)
{
    setErrorContext(kUnitHeaders, QStringLiteral("GetKey"), QStringLiteral("Header get key"));
    if (aIndex >= 0 && aIndex < FCount) {
        FIndex = aIndex;
        FKey = FKeys[std::size_t(aIndex)];
        return true;
    }
    FIndex = -1;
    FKey.reset();
    return false;
}

// Puts the selected key back into its slot, and does nothing without a valid selection. The name
// index is dropped because the key in that slot may carry another name.
void TIniHeader::KeyUpdate()
{
    setErrorContext(kUnitHeaders, QStringLiteral("KeyUpdate"));
    if (FIndex < 0 || FIndex >= FCount || !FKey)
        return;
    FKeys[std::size_t(FIndex)] = FKey;
    FKeyIndexByName.reset();
}

TIniKeyPtr TIniHeader::ReadKey(const QString &aNome)
{
    setErrorContext(kUnitHeaders, QStringLiteral("ReadKey"), QStringLiteral("Header read key"));
    return guarded(TIniKeyPtr(), [&] { return GetKey(aNome) ? FKey : TIniKeyPtr(); });
}

// Does not look for an existing key, so it has to follow a failed GetKey; otherwise a second key
// of the same name would be stored and lookups would keep finding the first.
void TIniHeader::InsertKey(const QString &aNome, const QVariant &aValue, TKeyType aTipo)
{
    setErrorContext(kUnitHeaders, QStringLiteral("InsertKey"), QStringLiteral("header insert key"));
    guardedVoid([&] {
        auto key = std::make_shared<TIniKey>(aTipo);
        // Set directly instead of through setP_Nome, which would count the change from "None" as a
        // rename and make every key index rebuild after each insertion.
        key->FNome = aNome;
        key->FValue = aValue;
        FKeys.push_back(key);
        // FCount still holds the old count here, which is the new key's position. With three keys
        // stored, the fourth is indexed at 3, then FIndex becomes 3 and FCount 4.
        FKeyIndexByName.added(aNome, FCount);
        FIndex = FCount++;
        FKey = std::move(key);
    });
}

void TIniHeader::InsertMult(const QString &aNome, const QStringList &aValue, TKeyType aTipo)
{
    setErrorContext(kUnitHeaders, QStringLiteral("InsertMult"), QStringLiteral("header insert mult"));
    guardedVoid([&] {
        auto key = std::make_shared<TIniKey>(aTipo);
        key->FNome = aNome;
        key->FValueMult = aValue;
        FKeys.push_back(key);
        FKeyIndexByName.added(aNome, FCount);
        FIndex = FCount++;
        FKey = std::move(key);
    });
}

// Overwrites value, type and name of an existing key and takes off its deleted mark, so writing to
// a deleted key brings it back.
void TIniHeader::WriteKey(const QString &aNome, const QVariant &aValue, TKeyType aTipo)
{
    setErrorContext(kUnitHeaders, QStringLiteral("WriteKey"), QStringLiteral("Header write key"));
    guardedVoid([&] {
        if (GetKey(aNome)) {
            // The letter case of the last write wins.
            FKey->setP_Nome(aNome);
            FKey->FValue = aValue;
            FKey->FType = aTipo;
            FKey->FDeleted = false;
        } else {
            InsertKey(aNome, aValue, aTipo);
        }
    });
}

void TIniHeader::WriteMult(const QString &aNome, const QStringList &aValue, TKeyType aTipo)
{
    setErrorContext(kUnitHeaders, QStringLiteral("WriteMult"), QStringLiteral("Header write mult"));
    guardedVoid([&] {
        if (GetKey(aNome)) {
            if (aTipo == ktMult)
                FKey->FValueMult = aValue;
            FKey->FDeleted = false;
        } else {
            InsertMult(aNome, aValue, aTipo);
        }
    });
}

void TIniHeader::DelKey(const QString &aNome, bool aValue)
{
    setErrorContext(kUnitHeaders, QStringLiteral("DelKey"), QStringLiteral("Delete key"));
    guardedVoid([&] {
        if (GetKey(aNome)) {
            FKey->DelKey(aValue);
            KeyUpdate();
        }
    });
}

namespace {
// Copies the name, the value and the type, but points at the key without owning it, so the pointer
// may be used only while something else keeps the key alive.
TManagerKeyPtr describe(const TIniKeyPtr &key)
{
    QString value;
    if (key->p_Type() == ktMult) {
        // Each line gets its own line end, the last one too: "a" and "b" become "a\r\nb\r\n".
        for (const QString &l : key->p_ValueMult())
            value += l + QLatin1String("\r\n");
    } else {
        value = key->AsString();
    }
    return std::make_shared<TManagerKey>(key->p_Nome(), value, key->p_Type(), key.get());
}

// Both lists receive the same description objects, so an edit made through one shows in the other.
// Without keys it returns early and leaves both lists as they were.
void fillKeyList(const std::vector<TIniKeyPtr> &keys, TKeyList &own, TKeyList *aList)
{
    if (keys.empty())
        return;
    own.clear();
    if (aList)
        aList->clear();
    for (const TIniKeyPtr &k : keys) {
        TManagerKeyPtr d = describe(k);
        own.append(d);
        if (aList)
            aList->append(d);
    }
}
} // namespace

void TIniHeader::GetKeyList(TKeyList *aList)
{
    // This one reports under the section unit.
    setErrorContext(kUnitSections, QStringLiteral("GetKeyList"), QStringLiteral("Header get key list"));
    guardedVoid([&] { fillKeyList(FKeys, FKeyList, aList); });
}

// -------------------------------------------------------------- TIniSection

TIniSection::TIniSection(const QString &aNome) : FNome(aNome)
{
    setErrorContext(kUnitSections, QStringLiteral("Create iniSection"));
}

TIniSection::~TIniSection()
{
    setErrorContext(kUnitSections, QStringLiteral("destroy section"), QStringLiteral("Limpeza de variaveis"));
}

// Clears the old selection first, so FHeader is null after a miss; the write methods rely on that
// when they test it.
bool TIniSection::GetHeader(const QString &aNome)
{
    setErrorContext(kUnitSections, QStringLiteral("GetHeader"), QStringLiteral("Section get header"));
    FHeaderIndex = -1;
    FHeader = nullptr;
    FKeyOf = koHeader;
    return guarded(false, [&] {
        const int i = FHeaderIndexByName.find(aNome, FHeaders, headerName);
        if (i < 0)
            return false;
        FHeaderIndex = i;
        // A plain pointer is enough: each header is allocated on its own, so it stays put when the
        // vector grows.
        FHeader = FHeaders[std::size_t(i)].get();
        return true;
    });
}

// Leaves an existing header selected instead of adding a second one, so it can be called without a
// check.
void TIniSection::InsertHeader(const QString &aNome)
{
    setErrorContext(kUnitSections, QStringLiteral("InsertHeader"), QStringLiteral("Section header insert"));
    guardedVoid([&] {
        if (GetHeader(aNome))
            return;
        FHeaders.push_back(std::make_unique<TIniHeader>(aNome));
        FHeaderIndexByName.added(aNome, FHeaderCount);
        FHeaderIndex = FHeaderCount++;
        FHeader = FHeaders.back().get();
        FKeyOf = koHeader;
    });
}

// Besides listing the names, this moves the selection to the last header, so a header selected
// earlier has to be looked up again afterwards.
void TIniSection::GetHeaderList()
{
    setErrorContext(kUnitSections, QStringLiteral("GetHeaderList"), QStringLiteral("Section get header list"));
    guardedVoid([&] {
        FHeaderList.clear();
        for (const auto &h : FHeaders)
            FHeaderList.append(h->p_Nome());
        // back() on an empty vector is undefined, hence the test.
        if (FHeaderCount > 0) {
            FHeaderIndex = FHeaderCount - 1;
            FHeader = FHeaders.back().get();
        }
    });
}

// Marks the header alone; the marks of its keys do not change.
void TIniSection::DelHeader(const QString &aHeader, bool aValue)
{
    setErrorContext(kUnitSections, QStringLiteral("DelHeader"), QStringLiteral("Section del header"));
    guardedVoid([&] {
        if (GetHeader(aHeader))
            FHeader->setP_deleted(aValue);
    });
}

// A name that is not found, be it key or header, is passed over silently, and no header is created
// for it.
void TIniSection::DelKey(const QString &aNome, bool aValue, const QString &aHeader)
{
    setErrorContext(kUnitSections, QStringLiteral("DelKey"), QStringLiteral("Section del key"));
    guardedVoid([&] {
        if (isNoneHeader(aHeader)) {
            if (GetKey(aNome, aHeader))
                FKey->DelKey(aValue);
        } else if (GetHeader(aHeader)) {
            FHeader->DelKey(aNome, aValue);
        }
    });
}

bool TIniSection::GetKey(const QString &aNome, const QString &aHeader)
{
    setErrorContext(kUnitSections, QStringLiteral("GetKey"), QStringLiteral("Section get key"));
    FKeyHeader = aHeader;
    return guarded(false, [&] {
        // Own keys only, whatever the header says.
        const int i = FKeyIndexByName.find(aNome, FKeys, keyName);
        // FKey still holds the previous selection after a miss, so callers must test the result
        // before they touch it.
        if (i < 0)
            return false;
        FKeyIndex = i;
        FKey = FKeys[std::size_t(i)];
        FKeyOf = koSection;
        return true;
    });
}

// The header argument is ignored: the key goes to the section's own list. As in the header's
// version, the caller has already made sure that the name is new.
void TIniSection::InsertKey(const QString &aNome, const QVariant &aValue, const QString &, TKeyType aTipo)
{
    setErrorContext(kUnitSections, QStringLiteral("InsertKey"), QStringLiteral("Section key insert"));
    guardedVoid([&] {
        auto key = std::make_shared<TIniKey>(aTipo);
        key->FNome = aNome;
        key->FValue = aValue;
        FKeys.push_back(key);
        FKeyIndexByName.added(aNome, FKeyCount);
        FKeyIndex = FKeyCount++;
        FKey = std::move(key);
        FKeyOf = koSection;
    });
}

void TIniSection::InsertMult(const QString &aNome, const QStringList &aValue, TKeyType aTipo, const QString &)
{
    setErrorContext(kUnitSections, QStringLiteral("InsertMult"), QStringLiteral("Section mult insert"));
    guardedVoid([&] {
        auto key = std::make_shared<TIniKey>(aTipo);
        key->FNome = aNome;
        key->FValueMult = aValue;
        FKeys.push_back(key);
        FKeyIndexByName.added(aNome, FKeyCount);
        FKeyIndex = FKeyCount++;
        FKey = std::move(key);
        FKeyOf = koSection;
    });
}

// Routes by header name: "None" writes a key of the section itself, any other name selects that
// header, creating it if needed, and hands the write on.
void TIniSection::WriteKey(const QString &aNome, const QVariant &aValue, TKeyType aTipo, const QString &aHeader)
{
    setErrorContext(kUnitSections, QStringLiteral("WriteKey"), QStringLiteral("Section key write"));
    guardedVoid([&] {
        if (isNoneHeader(aHeader)) {
            // An own key keeps its type and deleted mark; only the value changes.
            if (GetKey(aNome, aHeader))
                FKey->FValue = aValue;
            else
                InsertKey(aNome, aValue, aHeader, aTipo);
            return;
        }
        if (!GetHeader(aHeader))
            InsertHeader(aHeader);
        // InsertHeader catches its own failures, so FHeader can still be null here; the write is
        // then dropped.
        if (FHeader)
            FHeader->WriteKey(aNome, aValue, aTipo);
    });
}

void TIniSection::WriteMult(const QString &aNome, const QStringList &aValue, TKeyType aTipo,
                            const QString &aHeader)
{
    setErrorContext(kUnitSections, QStringLiteral("WriteMult"), QStringLiteral("Section mult write"));
    FKeyHeader = aHeader;
    guardedVoid([&] {
        if (isNoneHeader(aHeader)) {
            if (GetKey(aNome, aHeader))
                FKey->FValueMult = aValue;
            else
                InsertMult(aNome, aValue, aTipo, aHeader);
            return;
        }
        if (!GetHeader(aHeader))
            InsertHeader(aHeader);
        if (FHeader)
            FHeader->WriteMult(aNome, aValue, aTipo);
    });
}

// Gives an empty pointer when the header or the key does not exist. Reading creates nothing, but
// it does move the selection.
TIniKeyPtr TIniSection::ReadKey(const QString &aNome, const QString &aHeader)
{
    setErrorContext(kUnitSections, QStringLiteral("ReadKey"), QStringLiteral("Section key read"));
    return guarded(TIniKeyPtr(), [&]() -> TIniKeyPtr {
        if (isNoneHeader(aHeader))
            return GetKey(aNome, aHeader) ? FKey : TIniKeyPtr();
        // The order matters: GetHeader sets the FHeader that the second call uses, and && skips
        // that call when it is null.
        if (GetHeader(aHeader) && FHeader->GetKey(aNome))
            return FHeader->p_Key();
        return {};
    });
}

QStringList TIniSection::ReadMult(const QString &aNome, const QString &aHeader)
{
    setErrorContext(kUnitSections, QStringLiteral("ReadMult"), QStringLiteral("Section mult read"));
    return guarded(QStringList(), [&]() -> QStringList {
        if (isNoneHeader(aHeader))
            return GetKey(aNome, aHeader) ? FKey->GetValueMult() : QStringList();
        if (GetHeader(aHeader) && FHeader->GetKey(aNome))
            return FHeader->p_Key()->GetValueMult();
        return {};
    });
}

void TIniSection::GetKeyList(TKeyList *aList)
{
    setErrorContext(kUnitSections, QStringLiteral("GetKeyList"), QStringLiteral("Section get key list"));
    guardedVoid([&] { fillKeyList(FKeys, FKeyList, aList); });
}

// -------------------------------------------------------------- TIniManager

TIniManager::TIniManager(const QString &aPath, const QString &aFileName, const QString &aExt)
    : FPath(aPath), FFileName(aFileName), FFileExt(aExt)
{
    setErrorContext(kUnitManager, QStringLiteral("CreateII"));
    buildGuarded(false);
}

TIniManager::TIniManager(const QString &aPath, const QStringList &aStrings, const QString &aFileName,
                         const QString &aExt)
    : FPath(aPath), FFileName(aFileName), FFileExt(aExt), FBody(aStrings)
{
    setErrorContext(kUnitManager, QStringLiteral("CreateI"));
    buildGuarded(true);
}

// A conversion error leaves the constructor; the half-built tree goes with it,
// but the error context must still tell where reading stopped.
void TIniManager::buildGuarded(bool aNoLoad)
{
    try {
        BuildStructure(aNoLoad);
    } catch (...) {
        // Destroying sections and keys records error contexts of their own, so the one that
        // describes the failure is copied before the tree goes and put back after it.
        const ErrorContext saved = errorContext();
        FSection = nullptr;
        FKey.reset();
        FSections.clear();
        errorContext() = saved;
        // A constructor's caller receives the original exception, whereas Reload catches it and
        // logs it.
        throw;
    }
}

TIniManager::~TIniManager()
{
    setErrorContext(kUnitManager, QStringLiteral("Destroy IniManager"));
    FSection = nullptr;
    FSections.clear();
}

// Adds a slash only when the path is not empty and lacks one: "/data" and "/data/" with "app" and
// ".ini" both give "/data/app.ini". The extension has to bring its own dot.
QString TIniManager::FullFileName() const
{
    QString path = FPath;
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path + FFileName + FFileExt;
}

QString TIniManager::BackupFileName() const
{
    QString path = FPath;
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    // The backup name leaves out FFileExt, so two stores that share path and name but differ in
    // extension have the same backup file.
    return path + FFileName + QLatin1String(".iniBKP");
}

// Selects the section on a hit. On a miss FSection still points at the section selected before, so
// the result must be tested first.
bool TIniManager::GetSection(const QString &aName)
{
    setErrorContext(kUnitManager, QStringLiteral("GetSection"));
    try {
        const int i = FSectionIndexByName.find(aName, FSections, sectionName);
        if (i < 0)
            return false;
        FSecIndex = i;
        FSection = FSections[std::size_t(i)].get();
        return true;
    } catch (const std::bad_alloc &) {
        // Running out of memory is passed on instead of being reported as a missing section, which
        // would send a writer on to create one.
        throw;
    } catch (const std::exception &) {
        setErrorPhrase(QStringLiteral("Não consegui pegar a section"));
        Reporter().RegisterException();
        return false;
    }
}

// Once it returns normally FSection points at the named section, whether found or new; the write
// methods use it without a null test.
void TIniManager::CreateSection(const QString &aName)
{
    setErrorContext(kUnitManager, QStringLiteral("CreateSection"));
    if (GetSection(aName))
        return;
    FSections.push_back(std::make_unique<TIniSection>(aName));
    FSectionIndexByName.added(aName, FSecCount);
    FSecIndex = FSecCount++;
    FSection = FSections.back().get();
}

void TIniManager::DelSection(const QString &aName)
{
    setErrorContext(kUnitManager, QStringLiteral("DelSection"));
    if (GetSection(aName))
        FSection->setP_Deleted(true);
}

// Like the section's header list, this leaves the last section selected when there is one.
void TIniManager::GetSectionList()
{
    setErrorContext(kUnitManager, QStringLiteral("GetSectionList"));
    if (FSecCount == 0)
        return;
    FSectionList.clear();
    for (const auto &s : FSections)
        FSectionList.append(s->p_Nome());
    FSecIndex = FSecCount - 1;
    FSection = FSections.back().get();
}

// Changes the tree in memory only; the file stays as it is until the store is saved.
void TIniManager::WriteKey(const QString &aSection, const QString &aKey, const QVariant &aValue, TKeyType aTipo,
                           const QString &aHeader)
{
    setErrorContext(kUnitManager, QStringLiteral("WriteKey"), QStringLiteral("Manager key write"));
    guardedVoid([&] {
        if (!GetSection(aSection))
            CreateSection(aSection);
        FSection->WriteKey(aKey, aValue, aTipo, aHeader);
        FKey = FSection->p_Key();
    });
}

void TIniManager::WriteMult(const QString &aSection, const QString &aKey, const QStringList &aValue,
                            const QString &aHeader)
{
    setErrorContext(kUnitManager, QStringLiteral("WriteMult"), QStringLiteral("Manager mult write"));
    guardedVoid([&] {
        if (!GetSection(aSection))
            CreateSection(aSection);
        FSection->WriteMult(aKey, aValue, ktMult, aHeader);
        FKey = FSection->p_Key();
    });
}

// Callers can use the result without a null test, as a missing section, a missing key and a caught
// error all end in the fallback key.
TIniKeyPtr TIniManager::ReadKey(const QString &aSection, const QString &aKey, const QString &aHeader,
                                const QString &aDefault, TKeyType aDefType)
{
    setErrorContext(kUnitManager, QStringLiteral("ReadKey"), QStringLiteral("Manager key read"));
    TIniKeyPtr found = guarded(TIniKeyPtr(), [&] {
        if (!GetSection(aSection))
            return TIniKeyPtr();
        FKey = FSection->ReadKey(aKey, aHeader);
        return FKey;
    });
    if (found)
        return found;
    // A free-standing key that only the caller holds; the store never sees it.
    auto fallback = std::make_shared<TIniKey>(aDefType);
    // The default stays text whatever aDefType says. A default of "8080" with ktInt is converted
    // only when AsInt reads it.
    fallback->setP_Value(aDefault);
    return fallback;
}

QStringList TIniManager::ReadMult(const QString &aSection, const QString &aKey, const QString &aHeader)
{
    setErrorContext(kUnitManager, QStringLiteral("ReadMult"), QStringLiteral("Manager mult read"));
    return guarded(QStringList(), [&] {
        return GetSection(aSection) ? FSection->ReadMult(aKey, aHeader) : QStringList();
    });
}

// Empties the tree but keeps path, file name and extension, so the same store can be read again.
void TIniManager::Clear()
{
    setErrorContext(kUnitManager, QStringLiteral("Clear"));
    FSection = nullptr;
    FSections.clear();
    // The section index does not track renames, so without this reset it would go on giving
    // positions in the vector that was just emptied.
    FSectionIndexByName.reset();
    // Has to match the size of FSections, because CreateSection uses it as the position of the
    // next section.
    FSecCount = 0;
    FSecIndex = 0;
    FBody.clear();
}

// A false answer means that the unsaved changes have been dropped, so section and header pointers
// taken earlier are no longer valid.
bool TIniManager::SaveOrReload(const QString &aDesc)
{
    if (Save(aDesc, toNone, toNone))
        return true;
    Reload();
    return false;
}

void TIniManager::Reload()
{
    Clear();
    // Set after Clear, which records a context of its own.
    setErrorContext(kUnitManager, QStringLiteral("Reload"));
    // A value that does not convert is logged here rather than thrown as in the constructors, and
    // the sections read up to that point are discarded.
    store::guardedVoid([&] { buildGuarded(false); });
}

} // namespace quillet
