// RecordsFixture: an office's data files with the filer's services, a logged-on user, and recording stand-ins for the filing screen, the dialogs and the desktop.
#pragma once

#include "filer/core/DataFiles.h"
#include "filer/lists/FilingScreenLink.h"
#include "filer/lists/RecordDialogs.h"
#include "tests/filer/core/FilerWorkFixture.h"
#include "tests/filer/lists/RecordingScreen.h"

#include "platform/process/RecordingDesktopOpener.h"

#include <QStringList>

#include <functional>

namespace zym::test {

// Every dialog opened, as text with the id and mode it found ("company(7, mode 1, modal)",
// "job(3, mode 1)", "group(2)", "contact(4, modeless)", "extra"); the script for that dialog, when
// set, stands for what the user does in it.
class ScriptedDialogs : public RecordDialogs {
public:
    void show(RecordDialog dialog, bool modal) override;

    QStringList calls;
    std::function<void()> company;
    std::function<void()> contact;
    std::function<void()> job;
    std::function<void()> group;
    std::function<void()> extra;
};

class RecordsFixture : public FilerWorkFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    QVariant mainValue(const QString &sql, const QVariantList &binds = {}) const;
    qint64 mainCount(const QString &sql, const QVariantList &binds = {}) const;
    void runInMain(const QString &sql, const QVariantList &binds = {}) const;
    // The Param row of that name with the value (an invalid value: no row at all).
    void setParam(const QString &name, const QVariant &value);
    // A line of the e-mail work list, as the filing screen loads it.
    void addListLine(qint64 emailId, const QString &contactName, const QString &address);
    QString documents() const { return layout().documentsFolder; }

    RecordingScreen m_screen;
    ScriptedDialogs m_dialogs;
    RecordingDesktopOpener m_opener;

private:
    FilingScreenLink *m_previousScreen = nullptr;
    RecordDialogs *m_previousDialogs = nullptr;
    DesktopOpener *m_previousOpener = nullptr;
};

} // namespace zym::test
