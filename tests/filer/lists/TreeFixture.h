// TreeFixture: a small CRM on an office's real files for building the folder trees into an in-memory tree.
#pragma once

#include "filer/lists/DestTree.h"
#include "filer/lists/MemoryTree.h"
#include "tests/filer/core/FilerWorkFixture.h"

#include <QStringList>

#include <initializer_list>

namespace zym::test {

// The folder search box of a screen: its text, and what the builder showed in it.
class MemorySearchBox : public FolderSearchBox {
public:
    QString folderSearchText() const override { return m_text; }
    void showFolderSearchText(const QString &text) override
    {
        m_text = text;
        shown << text;
    }

    QString m_text;
    QStringList shown;
};

// The CRM every case starts with (ids as the fresh files number them):
//   groups       1 Client, 2 Supplier, 3 Prospect
//   companies    1 "Acme Ltd" (client)      2 "Acme Ltd" (client, same name)
//                3 "Bolt Supplies" (supplier, and a client too)      4 "Dormant Co" (client, deactivated)
//                5 "Peak Prospects" (prospect)                        6 "O'Brien & Sons" (supplier)
//   contacts     1 Ann of 5 (same id as company 1)   2 Bob of 1 (same id as company 2)   3 Cat of 2
//                4 Dan of 5 (deactivated)             5 Eve of 5 (no address)
//   jobs         1 "100" New Wing of 1   2 "101" Roof of 2   3 "102" Old Hall of 1 (completed)
//                4 no number, Sketch, of 1   5 "103" Roof of 3   6 "104" Loose, no company
//                7 "105" Dormant job of 4
//   staff groups 1 Admin (no code)   2 Architecture "ARC"   3 Engineering "ENG"
// The screen's defaults are set: node image "Folder", the supplier and prospect group ids.
class TreeFixture : public FilerWorkFixture {
protected:
    void SetUp() override;

    static QString lines(std::initializer_list<const char *> texts);
    // Errors shown since the last call, and forgets them.
    QStringList takeErrors();

    MemoryTree m_tree;
    MemorySearchBox m_box;
};

} // namespace zym::test
