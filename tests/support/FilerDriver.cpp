// zym_test_filerdriver: a library that tests preload into the real filer program, so that a test uses its windows from outside as a person does (clicks, typing, answering boxes) while the program runs as ever, and can kill it or send it a signal at a chosen point.
//
// $ZYM_TEST_DRIVE names a folder holding two pipes made by the test: "commands", which the program
// reads, and "answers", which it writes; one line each way, fields apart by tabs, a line break
// inside a field written as "\n". It is read once as the program's Qt starts, and taken out of the
// environment with LD_PRELOAD, so that programs the filer starts run as ever.
//
// Commands (each answered at once with "ok" and what it asks for, or "error" and why; an action is
// taken just after its answer, from the program's event loop, as a click is, so that a window it
// opens and waits in does not hold the answer back):
//   windows                        the visible windows: "<objectName>|<title>" each, a box as "box|<title>|<text>"
//   answer <button>                presses the button so captioned in the box that waits (its text answered)
//   trigger <action>               chooses the menu entry of that name
//   click <window> <control>       a left click in the middle of the control
//   type <window> <control> <text> clicks into the text box, selects what it holds and types text
//   key <window> <control> <keys>  presses the keys ("Alt+S", "Return", "Esc") where the control
//                                  has the focus, as the keyboard does: a shortcut reaches its button
//   close <window>                 the window's close box
//   choose <window> <control> <text>  picks the combo box's entry of that text as a person does:
//                                  the box gets the focus, the entry is chosen, the focus moves on
//   value <window> <control>       what the control shows (a check box: "ticked" or "not ticked";
//                                  a combo box: its chosen entry)
//   lines [column]                 the subjects of the e-mail list's lines (a record list's: the
//                                  texts of that column, counted from 0; 3 when none is given)
//   line <subject> [2]             clicks (twice: double clicks) the e-mail list's line of that subject
//   row <text>                     clicks the main list's first line that shows the text in a column
//                                  (a record list's line)
//   node <root> <caption>          opens the destination tree's root and clicks its node so captioned
//   nodes <root>                   the captions of the destination tree root's nodes, as they stand
//   entry <caption>                clicks the status selector's entry so captioned ("Filed", …)
//   allocate <subject> <root> <caption>  the line and the node clicked one after the other
//   idle                           answered once the actions asked for before have run and the
//                                  program waits for the user again (at its window loop, or in a
//                                  window or box that waits): what they set off has ended
#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <memory>

namespace {

QString escaped(QString text) { return text.replace(QLatin1Char('\n'), QLatin1String("\\n")); }

QWidget *windowNamed(const QString &name)
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->objectName() == name)
            return window;
    }
    return nullptr;
}

QWidget *controlIn(const QString &window, const QString &control)
{
    QWidget *top = windowNamed(window);
    return top ? top->findChild<QWidget *>(control) : nullptr;
}

void clickIn(QWidget *widget, const QPoint &at, bool twice)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, at);
    if (twice)
        QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
}

QTreeView *emailList()
{
    return qobject_cast<QTreeView *>(controlIn(QStringLiteral("MDIForm1"), QStringLiteral("ListView1")));
}

QTreeWidget *destinationTree()
{
    return qobject_cast<QTreeWidget *>(controlIn(QStringLiteral("MDIForm1"), QStringLiteral("TreeView2")));
}

QTreeWidget *statusSelector()
{
    return qobject_cast<QTreeWidget *>(controlIn(QStringLiteral("MDIForm1"), QStringLiteral("ListView2")));
}

QModelIndex lineOf(QTreeView *list, const QString &subject)
{
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        const QModelIndex index = list->model()->index(row, 3);
        if (index.data().toString() == subject)
            return index;
    }
    return QModelIndex();
}

// The first line that shows the text in one of its columns.
QModelIndex lineShowing(QTreeView *list, const QString &text)
{
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        for (int column = 0; column < list->model()->columnCount(); ++column) {
            const QModelIndex index = list->model()->index(row, column);
            if (index.data().toString() == text)
                return index;
        }
    }
    return QModelIndex();
}

// Clicks the line find gives, as it stands in the list when the click comes.
void clickListLine(const std::function<QModelIndex(QTreeView *)> &find, bool twice)
{
    QTreeView *list = emailList();
    const QModelIndex line = list ? find(list) : QModelIndex();
    if (!line.isValid())
        return;
    list->scrollTo(line);
    clickIn(list->viewport(), list->visualRect(line).center(), twice);
}

// Clicks the line of that subject.
void clickLine(const QString &subject, bool twice)
{
    clickListLine([&subject](QTreeView *list) { return lineOf(list, subject); }, twice);
}

// Opens the root as a click on its arrow does and clicks its node of that caption, laid out.
void clickNode(const QString &rootCaption, const QString &caption)
{
    QTreeWidget *tree = destinationTree();
    const QList<QTreeWidgetItem *> roots = tree ? tree->findItems(rootCaption, Qt::MatchExactly) : QList<QTreeWidgetItem *>();
    if (roots.isEmpty())
        return;
    roots.first()->setExpanded(true);
    for (int i = 0; i < roots.first()->childCount(); ++i) {
        QTreeWidgetItem *node = roots.first()->child(i);
        if (node->text(0) != caption)
            continue;
        tree->doItemsLayout();
        tree->scrollToItem(node);
        // On the part of the node the tree shows: a long caption elsewhere widens the column past it.
        clickIn(tree->viewport(), tree->visualItemRect(node).intersected(tree->viewport()->rect()).center(), false);
        return;
    }
}

class Driver : public QObject {
public:
    explicit Driver(const QByteArray &folder) : QObject(qApp)
    {
        // Opened for reading and writing both: neither end ever sees the other missing.
        m_in = ::open((folder + "/commands").constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        m_out = ::open((folder + "/answers").constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (m_in < 0 || m_out < 0)
            return;
        auto *notifier = new QSocketNotifier(m_in, QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, &Driver::readCommands);
    }

private:
    void readCommands()
    {
        char chunk[4096];
        ssize_t count = 0;
        while ((count = ::read(m_in, chunk, sizeof chunk)) > 0)
            m_pending.append(chunk, count);
        qsizetype end = 0;
        while ((end = m_pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(m_pending.left(end));
            m_pending.remove(0, end + 1);
            QStringList fields = line.split(QLatin1Char('\t'));
            for (QString &field : fields)
                field.replace(QLatin1String("\\n"), QLatin1String("\n"));
            if (fields.value(0) == QLatin1String("idle")) {
                answerWhenIdle();
                continue;
            }
            answer(run(fields));
        }
    }

    void answer(const QString &text)
    {
        const QByteArray line = escaped(text).toUtf8() + '\n';
        [[maybe_unused]] const ssize_t written = ::write(m_out, line.constData(), static_cast<size_t>(line.size()));
    }

    // Queued behind the actions asked for before (each is queued as it is asked for), so it runs
    // once they have begun; the answer goes when the window thread next waits for input. A wait of
    // the program's own that lets the windows run (a status line) does not wait for input, so what
    // an action set off has ended by then, or waits for the user in a window or box of its own.
    void answerWhenIdle()
    {
        QMetaObject::invokeMethod(
            this,
            [this] {
                auto connection = std::make_shared<QMetaObject::Connection>();
                *connection = connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
                                      [this, connection] {
                                          disconnect(*connection);
                                          answer(QStringLiteral("ok"));
                                      });
            },
            Qt::QueuedConnection);
    }

    // Taken once the answer is out, from the event loop.
    static QString later(std::function<void()> action)
    {
        // Queued: the actions run in the order they were asked for, before an idle asked after them.
        QMetaObject::invokeMethod(qApp, std::move(action), Qt::QueuedConnection);
        return QStringLiteral("ok");
    }

    static QString run(const QStringList &fields)
    {
        const QString command = fields.value(0);
        if (command == QLatin1String("windows")) {
            QStringList shown;
            for (QWidget *window : QApplication::topLevelWidgets()) {
                if (!window->isVisible())
                    continue;
                if (auto *box = qobject_cast<QMessageBox *>(window))
                    shown << QStringLiteral("box|%1|%2").arg(box->windowTitle(), box->text());
                else
                    shown << QStringLiteral("%1|%2").arg(window->objectName(), window->windowTitle());
            }
            return QStringLiteral("ok\t") + shown.join(QLatin1Char('\t'));
        }
        if (command == QLatin1String("answer")) {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return QStringLiteral("error\tno box waits");
            for (QAbstractButton *button : box->buttons()) {
                if (button->text().remove(QLatin1Char('&')) == fields.value(1)) {
                    later([button] { button->click(); });
                    return QStringLiteral("ok\t") + box->text();
                }
            }
            return QStringLiteral("error\tthe box has no button ") + fields.value(1);
        }
        if (command == QLatin1String("trigger")) {
            for (QWidget *window : QApplication::topLevelWidgets()) {
                if (auto *action = window->findChild<QAction *>(fields.value(1)))
                    return later([action] { action->trigger(); });
            }
            return QStringLiteral("error\tno menu entry ") + fields.value(1);
        }
        if (command == QLatin1String("click") || command == QLatin1String("type")) {
            QWidget *control = controlIn(fields.value(1), fields.value(2));
            if (!control)
                return QStringLiteral("error\tno control %1 in %2").arg(fields.value(2), fields.value(1));
            if (command == QLatin1String("click"))
                return later([control] { clickIn(control, control->rect().center(), false); });
            const QString text = fields.value(3);
            return later([control, text] {
                clickIn(control, control->rect().center(), false);
                QTest::keyClick(control, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(control, text);
            });
        }
        if (command == QLatin1String("key")) {
            QWidget *control = controlIn(fields.value(1), fields.value(2));
            if (!control)
                return QStringLiteral("error\tno control %1 in %2").arg(fields.value(2), fields.value(1));
            const QKeySequence keys = QKeySequence::fromString(fields.value(3));
            if (keys.isEmpty())
                return QStringLiteral("error\tno keys ") + fields.value(3);
            const QKeyCombination pressed = keys[0];
            return later([control, pressed] {
                control->setFocus(Qt::OtherFocusReason);
                QTest::keyClick(control, pressed.key(), pressed.keyboardModifiers());
            });
        }
        if (command == QLatin1String("close")) {
            QWidget *window = windowNamed(fields.value(1));
            if (!window)
                return QStringLiteral("error\tno window ") + fields.value(1);
            return later([window] { window->close(); });
        }
        if (command == QLatin1String("choose")) {
            auto *combo = qobject_cast<QComboBox *>(controlIn(fields.value(1), fields.value(2)));
            if (!combo)
                return QStringLiteral("error\tno combo box %1 in %2").arg(fields.value(2), fields.value(1));
            const int entry = combo->findText(fields.value(3));
            if (entry < 0)
                return QStringLiteral("error\tno entry ") + fields.value(3);
            return later([combo, entry] {
                combo->setFocus(Qt::MouseFocusReason);
                combo->setCurrentIndex(entry);
                // Tab moves the focus on, as the person goes on to the next box.
                QTest::keyClick(combo, Qt::Key_Tab);
            });
        }
        if (command == QLatin1String("value")) {
            QWidget *control = controlIn(fields.value(1), fields.value(2));
            if (auto *combo = qobject_cast<QComboBox *>(control))
                return QStringLiteral("ok\t") + combo->currentText();
            if (auto *check = qobject_cast<QCheckBox *>(control))
                return QStringLiteral("ok\t") + (check->isChecked() ? QStringLiteral("ticked") : QStringLiteral("not ticked"));
            if (auto *edit = qobject_cast<QLineEdit *>(control))
                return QStringLiteral("ok\t") + edit->text();
            if (auto *plain = qobject_cast<QPlainTextEdit *>(control))
                return QStringLiteral("ok\t") + plain->toPlainText();
            return QStringLiteral("error\tno text box or check box %1 in %2").arg(fields.value(2), fields.value(1));
        }
        if (command == QLatin1String("lines")) {
            QTreeView *list = emailList();
            if (!list)
                return QStringLiteral("error\tno e-mail list");
            const int column = fields.size() > 1 ? fields.value(1).toInt() : 3;
            QStringList subjects;
            for (int row = 0; row < list->model()->rowCount(); ++row)
                subjects << list->model()->index(row, column).data().toString();
            return QStringLiteral("ok\t") + subjects.join(QLatin1Char('\t'));
        }
        if (command == QLatin1String("line")) {
            if (!emailList() || !lineOf(emailList(), fields.value(1)).isValid())
                return QStringLiteral("error\tno line ") + fields.value(1);
            const QString subject = fields.value(1);
            const bool twice = fields.value(2) == QLatin1String("2");
            return later([subject, twice] { clickLine(subject, twice); });
        }
        if (command == QLatin1String("row")) {
            if (!emailList() || !lineShowing(emailList(), fields.value(1)).isValid())
                return QStringLiteral("error\tno line showing ") + fields.value(1);
            const QString text = fields.value(1);
            return later([text] { clickListLine([&text](QTreeView *list) { return lineShowing(list, text); }, false); });
        }
        if (command == QLatin1String("allocate")) {
            // The line and the node clicked in one go, as a person's two clicks follow each other
            // with nothing of the program's own in between.
            if (!emailList() || !lineOf(emailList(), fields.value(1)).isValid())
                return QStringLiteral("error\tno line ") + fields.value(1);
            if (!destinationTree())
                return QStringLiteral("error\tno destination tree");
            const QString subject = fields.value(1);
            const QString root = fields.value(2);
            const QString caption = fields.value(3);
            return later([subject, root, caption] {
                clickLine(subject, false);
                clickNode(root, caption);
            });
        }
        if (command == QLatin1String("entry")) {
            QTreeWidget *selector = statusSelector();
            if (!selector)
                return QStringLiteral("error\tno status selector");
            const QList<QTreeWidgetItem *> entries = selector->findItems(fields.value(1), Qt::MatchExactly);
            if (entries.isEmpty())
                return QStringLiteral("error\tno entry ") + fields.value(1);
            QTreeWidgetItem *entry = entries.first();
            return later([selector, entry] { clickIn(selector->viewport(), selector->visualItemRect(entry).center(), false); });
        }
        if (command == QLatin1String("nodes")) {
            QTreeWidget *tree = destinationTree();
            const QList<QTreeWidgetItem *> roots =
                tree ? tree->findItems(fields.value(1), Qt::MatchExactly) : QList<QTreeWidgetItem *>();
            if (roots.isEmpty())
                return QStringLiteral("error\tno root ") + fields.value(1);
            QStringList captions;
            for (int i = 0; i < roots.first()->childCount(); ++i)
                captions << roots.first()->child(i)->text(0);
            return QStringLiteral("ok\t") + captions.join(QLatin1Char('\t'));
        }
        if (command == QLatin1String("node")) {
            if (!destinationTree())
                return QStringLiteral("error\tno destination tree");
            const QString root = fields.value(1);
            const QString caption = fields.value(2);
            return later([root, caption] { clickNode(root, caption); });
        }
        return QStringLiteral("error\tno command ") + command;
    }

    int m_in = -1;
    int m_out = -1;
    QByteArray m_pending;
};

void startDriving()
{
    const QByteArray folder = qgetenv("ZYM_TEST_DRIVE");
    qunsetenv("ZYM_TEST_DRIVE");
    qunsetenv("LD_PRELOAD");
    if (folder.isEmpty())
        return;
    // Made once the program's event loop runs: the windows' application is whole by then.
    QTimer::singleShot(0, qApp, [folder] { new Driver(folder); });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startDriving)
