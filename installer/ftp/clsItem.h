// clsItem: one entry of an ASPFTP directory listing, a name and an attribute word.
#pragma once

#include <QString>

namespace zym {

// The attribute word uses the bits of the usual file attribute word, so callers can filter a
// listing with the same masks: 0x10 for folders, 0x1 for read-only entries and so on.
class clsItem {
public:
    static constexpr qint32 AttributeReadOnly = 0x1;
    static constexpr qint32 AttributeHidden = 0x2;
    static constexpr qint32 AttributeSystem = 0x4;
    static constexpr qint32 AttributeDirectory = 0x10;
    static constexpr qint32 AttributeArchive = 0x20;
    static constexpr qint32 AttributeNormal = 0x80;
    static constexpr qint32 AttributeTemporary = 0x100;
    static constexpr qint32 AttributeCompressed = 0x800;
    static constexpr qint32 AttributeOffline = 0x1000;

    clsItem() = default;
    clsItem(QString name, qint32 attributes);

    QString sName() const;
    void sName(const QString &value);
    qint32 lAttributes() const;
    void lAttributes(qint32 value);

    bool bReadOnly() const;
    bool bHidden() const;
    bool bSystem() const;
    bool bDirectory() const;
    bool bArchive() const;
    bool bNormal() const;
    bool bTemporary() const;
    bool bCompressed() const;
    bool bOffline() const;

private:
    bool has(qint32 bit) const { return (m_attributes & bit) != 0; }

    QString m_name;
    qint32 m_attributes = 0;
};

} // namespace zym
