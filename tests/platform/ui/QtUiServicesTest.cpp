// Tests of the Qt UI services: real boxes answered by a timer, and the status window, all offscreen.
#include "platform/ui/QtUiServices.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace zym {
namespace {

// Answers the next modal box as soon as it is up. Whatever the handler does, the box is then
// closed, so a test can never hang on it.
class ModalAnswerer {
public:
    // A box blocks its caller in an event loop of its own, so the answer has to come from inside
    // that loop. A timer does this: each tick looks for an active modal widget and hands the first
    // one found to the handler. The answerer must therefore exist before the call that opens the
    // box.
    explicit ModalAnswerer(std::function<void(QWidget *)> handler) : m_handler(std::move(handler))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || m_done)
                return;
            // Set before the handler runs, because a click or key press may process events, and a
            // tick in between must not answer a second time.
            m_done = true;
            m_handler(modal);
            // The handler may have closed the box already. The pointer is only compared here, and
            // it is used again only if that box is still the active one.
            if (QApplication::activeModalWidget() == modal) {
                if (auto *dialog = qobject_cast<QDialog *>(modal))
                    dialog->reject();
            }
        });
        m_timer.start(10);
    }
    // False means that no box came up and the handler did not run. Tests check this before they
    // trust what the handler recorded.
    bool answered() const { return m_done; }

private:
    std::function<void(QWidget *)> m_handler;
    // Destroyed together with the answerer, which ends the ticks that use its members.
    QTimer m_timer;
    bool m_done = false;
};

// Gives each test fresh services under a known application name, which is the title of boxes that
// bring none of their own. TearDown destroys the services before it restores the name.
class QtUiServicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedName = QCoreApplication::applicationName();
        QCoreApplication::setApplicationName(QStringLiteral("ZymFiler"));
        auto created = QtUiServices::create();
        ASSERT_TRUE(created.ok()) << created.errorText().toStdString();
        ui = std::move(created).value();
    }
    void TearDown() override
    {
        ui.reset();
        QCoreApplication::setApplicationName(m_savedName);
    }

    // Searches the top-level widgets by object name and gives null when there is none. Hidden
    // widgets are in that list too, so null means the window is gone and not just out of sight.
    static QWidget *statusWindow()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QLatin1String("frmMessage"))
                return widget;
        }
        return nullptr;
    }

    std::unique_ptr<QtUiServices> ui;

private:
    QString m_savedName;
};

// A copy of what a box showed, taken while it is open, since the checks run after the call has
// returned.
struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// Reads a message box into a SeenBox. Another kind of widget gives the default values, so the
// title and text checks that follow fail instead of a null pointer being used.
SeenBox look(QWidget *modal)
{
    SeenBox seen;
    auto *box = qobject_cast<QMessageBox *>(modal);
    if (!box)
        return seen;
    seen.title = box->windowTitle();
    seen.text = box->text();
    seen.icon = box->icon();
    seen.buttons = box->standardButtons();
    // A box may have no default button; the field then stays NoButton.
    if (box->defaultButton())
        seen.defaultButton = box->standardButton(box->defaultButton());
    return seen;
}

TEST_F(QtUiServicesTest, BoxesShowTextTitleIconAndOkOnly)
{
    struct Case {
        std::function<void(UiServices &)> show;
        const char *title;
        QMessageBox::Icon icon;
    };
    // Errors and warnings share the warning icon, and a plain message has none. Without a title of
    // its own a box shows the application name.
    const Case cases[] = {
        {[](UiServices &s) { s.error(QStringLiteral("Disk <b>full</b>.")); }, "ZymFiler", QMessageBox::Warning},
        {[](UiServices &s) { s.warning(QStringLiteral("Disk <b>full</b>."), QStringLiteral("Copy")); }, "Copy",
         QMessageBox::Warning},
        {[](UiServices &s) { s.message(QStringLiteral("Disk <b>full</b>.")); }, "ZymFiler", QMessageBox::NoIcon},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        SeenBox seen;
        ModalAnswerer answerer([&seen](QWidget *modal) {
            seen = look(modal);
            // Clicking Ok closes the box the way a user would. If it is not a message box, the
            // answerer rejects it and the checks below fail.
            if (auto *box = qobject_cast<QMessageBox *>(modal))
                box->button(QMessageBox::Ok)->click();
        });
        c.show(*ui);
        ASSERT_TRUE(answerer.answered());
        EXPECT_EQ(seen.title, QString::fromLatin1(c.title));
        // Shown as plain text: a caller's text is never read as markup.
        EXPECT_EQ(seen.text, QStringLiteral("Disk <b>full</b>."));
        EXPECT_EQ(seen.icon, c.icon);
        EXPECT_EQ(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }
}

// A text from outside (a sender's name, a subject, a file name) may look like markup: the boxes and
// the input prompt show it as it stands, and load no picture it names.
TEST_F(QtUiServicesTest, TextsThatLookLikeMarkupAreShownAsTheyStandAndLoadNothing)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Far taller than a few lines of text, so the height of a label tells whether the picture was
    // loaded.
    constexpr int kPictureHeight = 900;
    const QString picture = folder.filePath(QStringLiteral("tall.png"));
    QImage tall(20, kPictureHeight, QImage::Format_RGB32);
    tall.fill(Qt::red);
    // The picture must really exist: with a missing file the label would stay low even if the text
    // were read as markup.
    ASSERT_TRUE(tall.save(picture));
    const QString text = QStringLiteral("<img src=\"%1\"> <b>bold</b>").arg(picture);

    struct Case {
        const char *name;
        std::function<void(UiServices &, const QString &)> show;
        const char *labelName; // empty: the dialog's one label
    };
    // A message box can hold several labels, so its text label is looked up by the object name Qt
    // gives it. The input dialog is searched for a label of whatever name.
    const Case cases[] = {
        {"error", [](UiServices &s, const QString &t) { s.error(t); }, "qt_msgbox_label"},
        {"confirm", [](UiServices &s, const QString &t) { (void)s.confirm(t); }, "qt_msgbox_label"},
        {"input", [](UiServices &s, const QString &t) { (void)s.input(t); }, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The starting values fail the checks below, so a handler that stops early cannot pass:
        // the text is empty, the format is AutoText and the height is -1.
        QString shown;
        Qt::TextFormat format = Qt::AutoText;
        int height = -1;
        // This handler reads and does not answer; the answerer rejects the box afterwards. A
        // failed assertion leaves just the handler, so the box is still closed.
        ModalAnswerer answerer([&](QWidget *modal) {
            auto *label = *c.labelName ? modal->findChild<QLabel *>(QLatin1String(c.labelName)) : modal->findChild<QLabel *>();
            ASSERT_NE(label, nullptr);
            shown = label->text();
            format = label->textFormat();
            height = label->sizeHint().height();
        });
        c.show(*ui, text);
        ASSERT_TRUE(answerer.answered());
        EXPECT_EQ(shown, text);
        EXPECT_EQ(format, Qt::PlainText);
        EXPECT_GT(height, 0);
        // The limit is 300 pixels. A label that had loaded the picture would need at least its
        // 900.
        EXPECT_LT(height, kPictureHeight / 3);
    }
}

TEST_F(QtUiServicesTest, ConfirmIsYesOnlyForYesAndNoIsTheDefault)
{
    struct Case {
        const char *name;
        std::function<void(QMessageBox *)> answer;
        bool expected;
    };
    // Return presses the default button, which is No, and Escape counts as No as well. A user who
    // confirms without reading therefore changes nothing.
    const Case cases[] = {
        {"Yes clicked", [](QMessageBox *box) { box->button(QMessageBox::Yes)->click(); }, true},
        {"No clicked", [](QMessageBox *box) { box->button(QMessageBox::No)->click(); }, false},
        {"Enter at once", [](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Return); }, false},
        {"Escape", [](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Escape); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SeenBox seen;
        // The box is recorded before it is answered, because answering closes it.
        ModalAnswerer answerer([&](QWidget *modal) {
            seen = look(modal);
            if (auto *box = qobject_cast<QMessageBox *>(modal))
                c.answer(box);
        });
        EXPECT_EQ(ui->confirm(QStringLiteral("Save changes?")), c.expected);
        ASSERT_TRUE(answerer.answered());
        EXPECT_EQ(seen.title, QStringLiteral("Confirmation"));
        EXPECT_EQ(seen.text, QStringLiteral("Save changes?"));
        EXPECT_EQ(seen.icon, QMessageBox::Question);
        EXPECT_EQ(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Yes | QMessageBox::No));
        EXPECT_EQ(seen.defaultButton, QMessageBox::No);
    }
}

TEST_F(QtUiServicesTest, InputReturnsTheTypedTextOrNothingWhenCancelled)
{
    QString title;
    QString label;
    QString offered;
    // Starts as Normal, so that Password can only have come from the dialog.
    QLineEdit::EchoMode echo = QLineEdit::Normal;
    ModalAnswerer typed([&](QWidget *modal) {
        auto *dialog = qobject_cast<QInputDialog *>(modal);
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle();
        label = dialog->labelText();
        auto *edit = dialog->findChild<QLineEdit *>();
        ASSERT_NE(edit, nullptr);
        offered = edit->text();
        echo = edit->echoMode();
        // Replaces the offered "x", so the result below shows that the edited text is returned and
        // not the offered one.
        edit->setText(QStringLiteral("secret word"));
        dialog->accept();
    });
    EXPECT_EQ(ui->input(QStringLiteral("Enter Password"), QString(), QStringLiteral("x"), InputEcho::Masked),
              std::optional<QString>(QStringLiteral("secret word")));
    EXPECT_EQ(title, QStringLiteral("ZymFiler"));
    EXPECT_EQ(label, QStringLiteral("Enter Password"));
    EXPECT_EQ(offered, QStringLiteral("x"));
    EXPECT_EQ(echo, QLineEdit::Password);

    // The first answerer is still ticking, but it has answered once and leaves this box to the
    // second.
    ModalAnswerer cancelled([](QWidget *modal) {
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
    });
    // Cancelling gives no value at all, neither the offered "365" nor an empty text, so a caller
    // can tell it from an empty entry.
    EXPECT_EQ(ui->input(QStringLiteral("Archive number of days"), QString(), QStringLiteral("365")), std::nullopt);
    EXPECT_TRUE(cancelled.answered());
}

TEST_F(QtUiServicesTest, StatusWindowShowsOneLineAndComesBackAfterHide)
{
    // Creating the services opens no status window; the first showStatus does.
    EXPECT_EQ(statusWindow(), nullptr);

    ui->showStatus(QStringLiteral("Loading e-mails"));
    // The second call must put its text into the window that is open; the count below makes sure
    // no other was added.
    ui->showStatus(QStringLiteral("Filing 3 of 10"));
    QWidget *window = statusWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    // The status window must not block the program's other windows, so it is neither modal itself
    // nor listed as the active modal widget.
    EXPECT_FALSE(window->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Status"));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    auto *label = window->findChild<QLabel *>(QStringLiteral("lblMessage"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Filing 3 of 10"));
    int windows = 0;
    for (QWidget *widget : QApplication::topLevelWidgets())
        windows += widget->objectName() == QLatin1String("frmMessage") ? 1 : 0;
    EXPECT_EQ(windows, 1);

    // A third of the free width from the left, two thirds of the free height from the top.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // With 800 pixels free and a window 200 wide, x is 200 from the left edge of the area.
    EXPECT_EQ(window->x(), area.left() + (area.width() - window->width()) / 3);
    // The product comes before the division: 540 free pixels give 1080 / 3 = 360, while 2 / 3 on
    // its own would be 0 in whole numbers.
    EXPECT_EQ(window->y(), area.top() + (area.height() - window->height()) * 2 / 3);

    ui->hideStatus();
    // Gone as soon as hideStatus returns. No event loop runs in between, so a deletion left for
    // later would still show here.
    EXPECT_EQ(statusWindow(), nullptr);
    ui->hideStatus(); // nothing open: nothing happens

    ui->showStatus(QStringLiteral("Again"));
    // Looked up again, because the earlier pointer belongs to the window that was closed.
    window = statusWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->findChild<QLabel *>(QStringLiteral("lblMessage"))->text(), QStringLiteral("Again"));
    // The position is worked out for the new window as well, not just for the first.
    EXPECT_EQ(window->x(), area.left() + (area.width() - window->width()) / 3);
}

TEST_F(QtUiServicesTest, DestroyingTheServicesClosesTheStatusWindow)
{
    ui->showStatus(QStringLiteral("busy"));
    ASSERT_NE(statusWindow(), nullptr);
    // Destroys the services with the window still open and no hideStatus before it. TearDown then
    // resets an empty pointer, which does nothing.
    ui.reset();
    EXPECT_EQ(statusWindow(), nullptr);
}

} // namespace
} // namespace zym
