// clsItem: one entry of an ASPFTP directory listing, a name and an attribute word.
#include "installer/ftp/clsItem.h"

namespace zym {

// Keeps a name and an attribute word and nothing derived from them: each flag query tests its own
// bit through has(), so a word set later shows in the next answer. The bits are independent; 0x11
// is both read-only and a directory, and 0 answers false even to bNormal().
clsItem::clsItem(QString name, qint32 attributes) : m_name(std::move(name)), m_attributes(attributes) {}

QString clsItem::sName() const { return m_name; }
void clsItem::sName(const QString &value) { m_name = value; }
qint32 clsItem::lAttributes() const { return m_attributes; }
void clsItem::lAttributes(qint32 value) { m_attributes = value; }

bool clsItem::bReadOnly() const { return has(AttributeReadOnly); }
bool clsItem::bHidden() const { return has(AttributeHidden); }
bool clsItem::bSystem() const { return has(AttributeSystem); }
bool clsItem::bDirectory() const { return has(AttributeDirectory); }
bool clsItem::bArchive() const { return has(AttributeArchive); }
bool clsItem::bNormal() const { return has(AttributeNormal); }
bool clsItem::bTemporary() const { return has(AttributeTemporary); }
bool clsItem::bCompressed() const { return has(AttributeCompressed); }
bool clsItem::bOffline() const { return has(AttributeOffline); }

} // namespace zym
