// AgentCommandLine: the keywords of ZymAgent's command line and the mailbox id it names.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace zym {

// The line is the program's arguments joined by blanks, upper-cased once. Each keyword counts
// wherever it stands in the line, also inside a longer word, so keywords may be joined with "_"
// ("AUTO_IMPORT_FILEALL_**HIDE**_MAILBOXID=5"), passed as separate arguments, written in any
// letter case and in any order. "IMPORTNEEDED" holds "IMPORT", so it asks for the import too.
class AgentCommandLine {
public:
    AgentCommandLine() = default;
    explicit AgentCommandLine(const QString &line);

    // The arguments as one line, separated by single blanks.
    static QString join(const QStringList &arguments);

    // The line as given and upper-cased.
    const QString &line() const { return m_line; }
    const QString &upperLine() const { return m_upper; }

    bool paramsYN() const { return has("PARAMS"); }
    bool autoYN() const { return has("AUTO"); }
    bool importYN() const { return has("IMPORT"); }
    bool fileAllYN() const { return has("FILEALL"); }
    bool fileOneYN() const { return has("FILEONE"); }
    bool filingNeededYN() const { return has("FILINGNEEDED"); }
    bool importNeededYN() const { return has("IMPORTNEEDED"); }
    bool outlookCheckYN() const { return has("OUTLOOKCHECK"); }

    // Whether the line asks for any work: an import, filing or the integrity check.
    bool hasWork() const { return importYN() || fileAllYN() || fileOneYN() || outlookCheckYN(); }

    // Whether "MAILBOXID=" is on the line, and the id after its first occurrence: the digits among
    // the next three characters, read up to the first character that is neither a digit nor a
    // blank (blanks are skipped, so "MAILBOXID= 5" given as two arguments reads 5). So at most
    // three digits count ("MAILBOXID=1234" is mailbox 123), a keyword may follow directly
    // ("MAILBOXID=7_AUTO" is 7), and no digit gives 0.
    bool hasMailboxId() const { return m_upper.contains(QLatin1String("MAILBOXID=")); }
    qint32 mailboxId() const;

private:
    bool has(const char *keyword) const { return m_upper.contains(QLatin1String(keyword)); }

    QString m_line;
    QString m_upper;
};

} // namespace zym
