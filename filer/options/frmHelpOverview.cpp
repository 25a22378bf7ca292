// frmHelpOverview: the help text and its window.
#include "filer/options/frmHelpOverview.h"

#include "filer/options/OneWindow.h"

#include "common/ParamSwitches.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

// Builds the help text and shows it in a read-only window. One overload composes the text for a
// given treatment of unread mail; the other looks up the current switch and passes it on. The
// window's constructor creates its controls and then calls zLoad, which takes the text from the
// second overload. Calling zLoad again picks up a switch changed in the meantime.
QString helpOverviewText(bool fileUnread)
{
    // Each empty QString() becomes one blank line once the list is joined. Just the sentence about
    // the 'File' button depends on fileUnread; the rest is the same in both cases.
    const QStringList lines{
        QStringLiteral("Welcome to the Velto Email Filer"),
        QString(),
        QStringLiteral("You should see your emails in the left-hand box under the 'Not Allocated' section"),
        QString(),
        QStringLiteral("You need to allocate these emails to 'Junk', 'Personal', or to a Company/Contact or Job"),
        QString(),
        QStringLiteral("Once allocated, they are moved to the 'Allocated Not Filed' section"),
        QString(),
        fileUnread ? QStringLiteral("Once you click the 'File' button, they are moved (read or unread):- ")
                   : QStringLiteral("Once you click the 'File' button, they are moved (once read in your mailbox; unread "
                                    "emails wait until they are read):- "),
        QStringLiteral(" - to the Filed section"),
        QStringLiteral(" - In your mailbox, to 'Inbox FILED' or 'Sent Items FILED', "),
        QStringLiteral(" - In the document folders, to the Contact or Project folder"),
        QStringLiteral(" - In the Velto CRM Database, to the 'Action Log' (optional)"),
        QString(),
        QStringLiteral("Both Import and File options are normally done automatically (by a scheduled task in your "
                       "crontab). So the main thing you need to do is to Allocate (i.e. drag an email from the "
                       "left-hand box to the right-hand box) "),
        QString(),
        QStringLiteral("TO BEGIN WITH, you need to select an email in the left-hand box, and then expand one of the "
                       "folder lists (say By Supplier), and click on its '<New Supplier>' (or a '<New Job>')"),
        QString(),
        QStringLiteral("At some stage you may want to adjust the default settings. You can do this under "
                       "Admin-Options and My-Options in the top menu bar"),
        QString(),
        QStringLiteral("You can see this message again under Help in the top menu bar, as well as a link to the demo "
                       "video"),
    };
    // The separator goes between entries only, so the last line gets no line break after it.
    return lines.join(QLatin1Char('\n'));
}

QString helpOverviewText()
{
    // Read as the agent reads it, so the help says what filing will do.
    return helpOverviewText(zym::paramSwitch(zym::switches::kFileUnReadYN));
}

// zLoad comes last because it writes to both m_text and m_hiddenText, which must exist by then.
frmHelpOverview::frmHelpOverview(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmHelpOverview"));
    setWindowTitle(QStringLiteral("Help - Overview"));
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(QStringLiteral("Welcome to the Velto Email Filer"), this);
    heading->setObjectName(QStringLiteral("lblHeading"));
    QFont bold = heading->font();
    bold.setBold(true);
    // Scales the default font instead of fixing a size, so the heading follows the user's
    // settings: 10 points become 13.
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    heading->setFont(bold);
    layout->addWidget(heading);
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("txtHelpMessage1"));
    m_text->setReadOnly(true);
    m_text->setMinimumSize(560, 380);
    layout->addWidget(m_text);
    // This label is hidden and never added to the layout, so it takes up no room. It carries the
    // same text as the visible box.
    m_hiddenText = new QLabel(this);
    m_hiddenText->setObjectName(QStringLiteral("lblHelp1"));
    m_hiddenText->hide();
    auto *close = new QPushButton(QStringLiteral("&Close"), this);
    close->setObjectName(QStringLiteral("cmdClose"));
    layout->addWidget(close, 0, Qt::AlignRight);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    zLoad();
}

// The text is fetched once and given to both controls, so they cannot differ even if the switch
// changes between two reads.
void frmHelpOverview::zLoad()
{
    const QString text = helpOverviewText();
    m_text->setPlainText(text);
    m_hiddenText->setText(text);
}

frmHelpOverview *frmHelpOverview::showOne() { return showOneWindow<frmHelpOverview>(); }
