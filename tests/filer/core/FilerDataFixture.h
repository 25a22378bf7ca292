// FilerDataFixture: the filer's services over a small office's real data files in a temporary folder.
#pragma once

#include "demo/OfficeBuilder.h"
#include "platform/db/Database.h"
#include "platform/ui/ScriptedUiServices.h"
#include "tests/common/QStringPrinter.h"
#include "tests/common/QVariantPrinter.h"
#include "tests/support/TestSupport.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <gtest/gtest.h>

namespace zym::test {

// Every case starts from the program-start state with an office made by the OfficeBuilder: the
// main, e-mail and action files, the work template (no work file yet) and "ZymAgent.Ini" in the
// filer's program folder, which is the program folder. Boxes are scripted, the filer's services
// and the data source over the files are installed, the template copy does not pause, and stored
// passwords are sealed under a key file in the temporary folder.
class FilerDataFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    const demo::OfficeLayout &layout() const { return m_office.layout(); }
    QString workFile() const;
    QString workTemplate() const;
    QString iniPath() const { return layout().filerFolder + QStringLiteral("ZymAgent.Ini"); }
    void setIni(const QString &section, const QString &key, const QString &value);

    // Looks at a file from outside, on a connection of the test's own.
    QVariant valueIn(const QString &file, const QString &sql, const QVariantList &binds = {}) const;
    void runIn(const QString &file, const QString &sql, const QVariantList &binds = {}) const;

    // A zmtUser row for the login name the program runs under; returns its number.
    qint64 addLoggedOnUser();

    QStringList shown(UiCallKind kind) const;
    // Every text the boxes and the status line showed, and the log file's content.
    QString everythingShown() const;
    QString logText() const;

    TempFolder m_tmp;
    demo::OfficeBuilder m_office{m_tmp.path() + QStringLiteral("/office")};
    ScriptedUiServices m_ui;

private:
    UiServices *m_previousUi = nullptr;
    QString m_previousName;
    QString m_previousKeyFile;
};

// What stands at the work file's name in a program folder that holds its template.
enum class WorkFileState {
    MissingWithoutTemplate,   // no work file, and the template gone
    Folder,                   // a folder by the work file's name
    LinkToTemplate,           // a link to the template
    TemplateUnderASecondName, // the template's own file under the work file's name too (a hard link)
    MadeBefore,               // a copy of the template, as a start by another user left it
};
// Puts the state in place; the test fails when it cannot.
void putWorkFileState(WorkFileState state, const QString &work, const QString &templ);

} // namespace zym::test
