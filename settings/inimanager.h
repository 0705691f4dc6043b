#pragma once
// The tagged settings store: a tree of sections, optional headers inside
// sections, and typed keys, kept in one tagged text file per TIniManager.
//
// Names are compared with the ASCII letters a-z upper-cased only; the header
// name "None" stands for "no header" (a key of the section itself). Deleting
// only marks an item: it is still found and listed, and is left out when the
// file is written.
//
// Ownership: the manager owns its sections, a section its own keys and
// headers, a header its keys. Keys are handed out as std::shared_ptr, so a
// key a caller holds stays valid even after the store is gone; the default
// key that ReadKey returns for a missing key belongs to the caller alone.
//
// Every operation records the error context (unit, operation, phrase) when
// it starts; a failure it catches is written to the event log through
// quillet::Reporter() and replaced by a fallback.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <vector>

namespace quillet {

enum TKeyType : std::uint8_t { ktInt, ktString, ktBool, ktFloat, ktMult, ktUnknow };
enum TKeyOf : std::uint8_t { koSection, koHeader, koNone };
enum TTagOrd : std::uint8_t { toNone, toAsc, toDesc };

class TIniKey;
class TIniHeader;
class TIniSection;
class TIniManager;
class TManagerKey;

using TIniKeyPtr = std::shared_ptr<TIniKey>;
using TManagerKeyPtr = std::shared_ptr<TManagerKey>;
// A list of key descriptions; each entry's name is its p_Nome(). Entries are
// shared by the lists they were added to.
using TKeyList = QList<TManagerKeyPtr>;

// The header name that means "no header".
inline const QString &NoneName()
{
    static const QString none = QStringLiteral("None");
    return none;
}

// The name comparison of the store: a-z upper-cased, everything else exact.
bool SameName(QStringView a, QStringView b);
QString FoldName(QStringView name);

// One key.
class TIniKey {
public:
    explicit TIniKey(TKeyType aType = ktUnknow);
    ~TIniKey();
    TIniKey(const TIniKey &) = delete;
    TIniKey &operator=(const TIniKey &) = delete;

    const QString &p_Nome() const { return FNome; }
    void setP_Nome(const QString &aNome);
    const QVariant &p_Value() const { return FValue; }
    void setP_Value(const QVariant &aValue) { FValue = aValue; }
    const QStringList &p_ValueMult() const { return FValueMult; }
    void setP_ValueMult(const QStringList &aValue) { FValueMult = aValue; }
    const QStringList &p_Body() const { return FBody; }
    void setP_Body(const QStringList &aBody) { FBody = aBody; }
    TKeyType p_Type() const { return FType; }
    void setP_Type(TKeyType aType) { FType = aType; }
    bool p_Deleted() const { return FDeleted; }
    void setP_Deleted(bool aDeleted) { FDeleted = aDeleted; }

    // The value for single-value types, "Vazio" for ktMult and ktUnknow.
    QVariant GetValue();
    const QStringList &GetValueMult();
    QString AsString();
    bool AsBool();
    double AsFloat();
    qint32 AsInt();
    void DelKey(bool aDel);
    // Renders the key block into p_Body; empty when the value cannot be
    // rendered in the key's type (the failure is logged).
    void GetBody();

private:
    friend class TIniHeader;
    friend class TIniSection;

    QString FNome;
    QVariant FValue;
    QStringList FValueMult;
    QStringList FBody;
    TKeyType FType;
    bool FDeleted = false;
};

// A detached description of one key, handed out by GetKeyList.
class TManagerKey {
public:
    TManagerKey(QString aKey, QString aValue, TKeyType aTipo, TIniKey *aMyKey)
        : FKey(std::move(aKey)), FValue(std::move(aValue)), FTipo(aTipo), FMyKey(aMyKey) {}

    const QString &p_Nome() const { return FKey; }
    void setP_Nome(const QString &v) { FKey = v; }
    const QString &p_Value() const { return FValue; }
    void setP_Value(const QString &v) { FValue = v; }
    TKeyType p_Tipo() const { return FTipo; }
    void setP_Tipo(TKeyType v) { FTipo = v; }
    // The key described; not owned.
    TIniKey *p_MyKey() const { return FMyKey; }
    void setP_MyKey(TIniKey *v) { FMyKey = v; }

private:
    QString FKey;
    QString FValue;
    TKeyType FTipo;
    TIniKey *FMyKey;
};

namespace detail {
// First position of each folded name among a container's items. Items are
// never removed, so the index only grows; a key renamed through
// TIniKey::setP_Nome makes every key index rebuild on its next use.
class NameIndex {
public:
    explicit NameIndex(bool trackRenames = false) : m_trackRenames(trackRenames) {}
    template <typename Items, typename NameOf>
    int find(QStringView name, const Items &items, NameOf nameOf) const;
    void added(const QString &name, int position);
    void reset() { m_built = false; m_map.clear(); }

private:
    template <typename Items, typename NameOf>
    void rebuild(const Items &items, NameOf nameOf) const;

    mutable QHash<QString, int> m_map;
    mutable bool m_built = false;
    mutable std::uint64_t m_generation = 0;
    bool m_trackRenames;
};
} // namespace detail

// A named group of keys inside a section.
class TIniHeader {
public:
    explicit TIniHeader(const QString &aNome);
    ~TIniHeader();
    TIniHeader(const TIniHeader &) = delete;
    TIniHeader &operator=(const TIniHeader &) = delete;

    const QString &p_Nome() const { return FNome; }
    const TIniKeyPtr &p_Key() const { return FKey; }
    int p_keyCount() const { return FCount; }
    int p_KeyIndex() const { return FIndex; }
    void setP_KeyIndex(int aIndex) { FIndex = aIndex; }
    const QStringList &p_Body() const { return FBody; }
    void setP_Body(const QStringList &aBody) { FBody = aBody; }
    bool p_deleted() const { return FDeleted; }
    void setP_deleted(bool aDeleted) { FDeleted = aDeleted; }
    const TKeyList &p_KeyList() const { return FKeyList; }

    bool GetKey(const QString &aNome);
    bool GetKey(int aIndex);
    void KeyUpdate();
    TIniKeyPtr ReadKey(const QString &aNome);
    void WriteKey(const QString &aNome, const QVariant &aValue, TKeyType aTipo);
    void WriteMult(const QString &aNome, const QStringList &aValue, TKeyType aTipo);
    void DelKey(const QString &aNome, bool aValue);
    void GetKeyList(TKeyList *aList = nullptr);
    void GetBody();

private:
    void InsertKey(const QString &aNome, const QVariant &aValue, TKeyType aTipo);
    void InsertMult(const QString &aNome, const QStringList &aValue, TKeyType aTipo);

    QString FNome;
    TIniKeyPtr FKey;
    std::vector<TIniKeyPtr> FKeys;
    int FCount = 0;
    int FIndex = 0;
    QStringList FBody;
    bool FDeleted = false;
    TKeyList FKeyList;
    detail::NameIndex FKeyIndexByName{true};
};

// A named section with own keys and headers.
class TIniSection {
public:
    explicit TIniSection(const QString &aNome);
    ~TIniSection();
    TIniSection(const TIniSection &) = delete;
    TIniSection &operator=(const TIniSection &) = delete;

    const QString &p_Nome() const { return FNome; }
    const TIniKeyPtr &p_Key() const { return FKey; }
    TIniHeader *p_Header() const { return FHeader; }
    int p_HeaderCount() const { return FHeaderCount; }
    TTagOrd p_HeaderOrd() const { return FHeaderOrd; }
    void setP_HeaderOrd(TTagOrd aOrd) { FHeaderOrd = aOrd; }
    bool p_Deleted() const { return FDeleted; }
    void setP_Deleted(bool aDeleted) { FDeleted = aDeleted; }
    const QStringList &p_Body() const { return FBody; }
    void setP_Body(const QStringList &aBody) { FBody = aBody; }
    const QStringList &p_HeaderList() const { return FHeaderList; }
    const TKeyList &p_KeyList() const { return FKeyList; }
    TKeyOf p_KeyOf() const { return FKeyOf; }

    bool GetHeader(const QString &aNome);
    void InsertHeader(const QString &aNome);
    void GetHeaderList();
    void DelHeader(const QString &aHeader, bool aValue);
    void DelKey(const QString &aNome, bool aValue, const QString &aHeader);
    void WriteKey(const QString &aNome, const QVariant &aValue, TKeyType aTipo, const QString &aHeader);
    void WriteMult(const QString &aNome, const QStringList &aValue, TKeyType aTipo,
                   const QString &aHeader);
    TIniKeyPtr ReadKey(const QString &aNome, const QString &aHeader);
    // The key's own lines, or an empty list when there is no such key.
    QStringList ReadMult(const QString &aNome, const QString &aHeader);
    void GetKeyList(TKeyList *aList = nullptr);
    void GetBody(TTagOrd aHeadOrd);

private:
    bool GetKey(const QString &aNome, const QString &aHeader);
    void InsertKey(const QString &aNome, const QVariant &aValue, const QString &aHeader, TKeyType aTipo);
    void InsertMult(const QString &aNome, const QStringList &aValue, TKeyType aTipo,
                    const QString &aHeader);

    QString FNome;
    TIniKeyPtr FKey;
    std::vector<TIniKeyPtr> FKeys;
    int FKeyIndex = 0;
    int FKeyCount = 0;
    QString FKeyHeader;
    TIniHeader *FHeader = nullptr;
    std::vector<std::unique_ptr<TIniHeader>> FHeaders;
    int FHeaderIndex = 0;
    int FHeaderCount = 0;
    TTagOrd FHeaderOrd = toNone;
    bool FDeleted = false;
    QStringList FBody;
    QStringList FHeaderList;
    TKeyList FKeyList;
    TKeyOf FKeyOf = koSection;
    detail::NameIndex FKeyIndexByName{true};
    detail::NameIndex FHeaderIndexByName;
};

// One store file.
class TIniManager {
public:
    // Reads aPath + aFileName + aExt; a missing file gives an empty store.
    // Throws EConvertError when a value does not convert to its declared type.
    TIniManager(const QString &aPath, const QString &aFileName, const QString &aExt);
    // Builds the store from a copy of aStrings; no file is read.
    TIniManager(const QString &aPath, const QStringList &aStrings, const QString &aFileName,
                const QString &aExt);
    ~TIniManager();
    TIniManager(const TIniManager &) = delete;
    TIniManager &operator=(const TIniManager &) = delete;

    const QString &p_Path() const { return FPath; }
    void setP_Path(const QString &aPath) { FPath = aPath; }
    const QString &p_FileName() const { return FFileName; }
    const QString &p_FileExt() const { return FFileExt; }
    const QString &p_Desc() const { return FDesc; }
    TIniSection *p_Section() const { return FSection; }
    const std::vector<std::unique_ptr<TIniSection>> &p_Sections() const { return FSections; }
    int p_SecIndex() const { return FSecIndex; }
    int p_SecCount() const { return FSecCount; }
    const QStringList &p_Body() const { return FBody; }
    const QStringList &p_SectionList() const { return FSectionList; }
    TTagOrd p_SectionOrd() const { return FTagOrd; }
    void setP_SectionOrd(TTagOrd aOrd) { FTagOrd = aOrd; }
    const TIniKeyPtr &p_Key() const { return FKey; }
    bool p_SaveEncrypted() const { return FSaeveEncrypted; }
    void setP_SaveEncrypted(bool aValue) { FSaeveEncrypted = aValue; }
    // A file that holds a secret (an enciphered password) is saved readable
    // and writable by its owner only, an older wider file tightened.
    bool ownerOnly() const { return FOwnerOnly; }
    void setOwnerOnly(bool aValue) { FOwnerOnly = aValue; }

    // The file's full name: path (with a trailing separator added), name, extension.
    QString FullFileName() const;
    QString BackupFileName() const;

    bool GetSection(const QString &aName);
    void CreateSection(const QString &aName);
    void DelSection(const QString &aName);
    void GetSectionList();
    void WriteKey(const QString &aSection, const QString &aKey, const QVariant &aValue, TKeyType aTipo,
                  const QString &aHeader);
    void WriteMult(const QString &aSection, const QString &aKey, const QStringList &aValue,
                   const QString &aHeader);
    // Never empty: the stored key, or a new key named "None" of type aDefType
    // holding the text aDefault, which is not added to the store.
    TIniKeyPtr ReadKey(const QString &aSection, const QString &aKey, const QString &aHeader,
                       const QString &aDefault, TKeyType aDefType);
    // A copy of the key's lines (empty when there is no such key).
    QStringList ReadMult(const QString &aSection, const QString &aKey, const QString &aHeader);
    void Clear();

    // The tagged file (reader and writer).
    bool Load();
    void BuildStructure(bool aNoLoad);
    void GetBody(const QString &aDesc, TTagOrd aSecOrd, TTagOrd aHeadOrd);
    // Both answer whether the file was written. A failure (a full disk, a
    // folder that cannot be written) is logged with the system's reason,
    // kept for SaveError(), and leaves the old file as it was.
    [[nodiscard]] bool Save(const QString &aDesc, TTagOrd aSecOrd, TTagOrd aHeadOrd);
    [[nodiscard]] bool Backup(const QString &aDesc);
    // Why the last Save or Backup failed ("Cannot create file ... No space
    // left on device"); empty after one that wrote its file.
    const QString &SaveError() const { return FSaveError; }
    // Reads the file again, dropping every change made since it was last
    // read or saved: after a failed save the store matches the file.
    void Reload();
    // Save in stored order; a store that could not be written is reloaded,
    // so what it holds is what the file holds.
    [[nodiscard]] bool SaveOrReload(const QString &aDesc);

private:
    void buildGuarded(bool aNoLoad);

    QString FPath;
    QString FFileName;
    QString FFileExt;
    QString FDesc;
    TIniSection *FSection = nullptr;
    std::vector<std::unique_ptr<TIniSection>> FSections;
    int FSecIndex = 0;
    int FSecCount = 0;
    QStringList FBody;
    QStringList FSectionList;
    TTagOrd FTagOrd = toNone;
    TIniKeyPtr FKey;
    bool FSaeveEncrypted = false;
    bool FOwnerOnly = false;
    QString FSaveError;
    detail::NameIndex FSectionIndexByName;
};

} // namespace quillet
