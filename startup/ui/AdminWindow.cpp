// AdminWindow: the launcher's administration window (Admin).
#include "startup/ui/AdminWindow.h"

#include "startup/AdminActions.h"
#include "startup/ui/TwipsGeometry.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace zym {

namespace {

// The parent owns the new button, so the returned pointer is for layout and connections and is not
// deleted by the caller. Places and sizes are in twips; placeTwips turns them into the widget's
// geometry.
QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption, int left, int top, int width,
                        int height)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    placeTwips(button, left, top, width, height);
    return button;
}

// Word wrap is switched on here because growToCaption tells a wrapped label from other controls by
// it, and then grows only its height.
QLabel *makeText(QWidget *parent, const QString &text, int left, int top, int width, int height)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    placeTwips(label, left, top, width, height);
    return label;
}

// The layout's sizes are the least a control gets: one whose caption needs more in the system's
// font grows to it (a button or box to its caption, a wrapped text to the height of its lines).
void growToCaption(QWidget *control)
{
    QSize size = control->size();
    // A wrapped label keeps its width and asks how high its lines are at that width: one 40 pixels
    // high whose text needs 52 becomes 52, one that needs 30 stays 40. Everything else grows in
    // both directions to its size hint.
    if (auto *label = qobject_cast<QLabel *>(control); label && label->wordWrap())
        size.setHeight(std::max(size.height(), label->heightForWidth(size.width())));
    else
        size = size.expandedTo(control->sizeHint());
    control->resize(size);
}

} // namespace

// The actions object is made before the body runs, because the window title and the state of the
// Release box are read from it. Controls are first placed at their layout positions, and only then
// grown and moved, since both steps start from the geometry already set.
AdminWindow::AdminWindow(LauncherContext &context, QWidget *parent)
    : QWidget(parent), m_actions(std::make_unique<AdminActions>(context))
{
    setObjectName(QStringLiteral("Admin"));
    setWindowTitle(m_actions->caption());
    sizeClientTwips(this, 9945, 6435);

    const QString copyDownText = QStringLiteral("Copy Down to your PC, for local testing before release to other users");
    // The captions of the large buttons break into lines, since a push button does not wrap its text.
    QLabel *heading = makeText(this, copyDownText, 120, 90, 4695, 375);
    QPushButton *copyDown = makeButton(this, "cmdCopyDownPreRelVer",
                                       QStringLiteral("1. Copy Down latest\nversion of the Code\nFile from the Server"),
                                       960, 960, 1575, 1215);
    QLabel *copyDownNote = makeText(this, copyDownText, 2760, 1200, 2550, 660);
    QPushButton *release = makeButton(this, "cmdReleaseNewVersion", QStringLiteral("2. Release\nNew Version"), 960, 2385,
                                      1575, 1215);
    QLabel *releaseNote = makeText(this, QStringLiteral("Release latest server version to all users, by deleting a trigger text file"),
                                   2760, 2625, 2625, 555);
    QPushButton *quit = makeButton(this, "cmdQuit", QStringLiteral("3. &Quit System"), 960, 3960, 1575, 1215);
    QPushButton *setUp = makeButton(this, "cmdSetUp", QStringLiteral("Set up Menu"), 6960, 1095, 2130, 735);
    QPushButton *compact = makeButton(this, "cmdCompactData", QStringLiteral("Compact Data File"), 6960, 3645, 2160, 735);
    QPushButton *repair = makeButton(this, "cmdDataFileRepair", QStringLiteral("Repair Data File"), 6975, 4455, 2160, 735);

    m_release = new QCheckBox(QStringLiteral("Release"), this);
    m_release->setObjectName(QStringLiteral("chkReleaseYN"));
    placeTwips(m_release, 8160, 5520, 1335, 255);
    m_release->setChecked(m_actions->releaseTicked());

    // The three large buttons keep one width, and the texts beside them stay clear of them.
    const QList<QPushButton *> column{copyDown, release, quit};
    // Two passes are needed, as the widest button is known only after all have grown. Widths of
    // 105, 120 and 110 pixels all end as 120, while each button keeps its own height.
    int columnWidth = 0;
    for (QPushButton *button : column) {
        growToCaption(button);
        columnWidth = std::max(columnWidth, button->width());
    }
    for (QPushButton *button : column)
        button->resize(columnWidth, button->height());
    for (QLabel *note : {copyDownNote, releaseNote}) {
        // Must follow the resizing above, since it reads the button's final right edge.
        // QRect::right() is the last pixel inside, hence the 1 added. The gap is 225 twips: an
        // ungrown button ends at 960 + 1575 = 2535, which gives 2760, the note's own place, so
        // notes move only when the buttons have widened. The notes' width is not changed.
        note->move(std::max(note->x(), copyDown->geometry().right() + 1 + twipsRect(0, 0, 225, 0).width()), note->y());
        growToCaption(note);
    }
    for (QWidget *control : std::initializer_list<QWidget *>{heading, setUp, compact, repair, m_release})
        growToCaption(control);

    // Each call puts its second widget straight after its first, so the calls must run in chain
    // order. Repair comes before Compact here, although it stands below it in the window.
    setTabOrder(copyDown, release);
    setTabOrder(release, quit);
    setTabOrder(quit, repair);
    setTabOrder(repair, compact);
    setTabOrder(compact, setUp);

    connect(copyDown, &QPushButton::clicked, this, [this] { m_actions->copyDownPreRelease(); });
    connect(release, &QPushButton::clicked, this, [this] { m_actions->releaseNewVersion(); });
    // Goes through close(), so the button and the window's own close control both end in
    // closeEvent.
    connect(quit, &QPushButton::clicked, this, &QWidget::close);
    connect(compact, &QPushButton::clicked, this, [this] { m_actions->compactData(); });
    connect(repair, &QPushButton::clicked, this, [this] { m_actions->repairData(); });
    connect(setUp, &QPushButton::clicked, this, &AdminWindow::setUpMenu);
}

// Defined here, where AdminActions is a complete type; the header only declares it, and unique_ptr
// cannot delete an incomplete type.
AdminWindow::~AdminWindow() = default;

// An empty function restores the default, because endLauncher tests m_quit before calling it.
void AdminWindow::setQuitHandler(std::function<void()> quit)
{
    m_quit = std::move(quit);
}

// The close is never refused. If the launcher has already been ended, endLauncher returns at once
// and the event is simply accepted.
void AdminWindow::closeEvent(QCloseEvent *event)
{
    endLauncher();
    event->accept();
}

// hide() raises no close event, so the launcher keeps running while the menu is being started.
// When the start fails, the window comes back and can be used as before.
void AdminWindow::setUpMenu()
{
    hide();
    if (m_actions->startSetUpMenu()) {
        // The set-up menu program takes over; nothing would ever show this window again.
        endLauncher();
        return;
    }
    show();
}

void AdminWindow::endLauncher()
{
    if (m_ended)
        return;
    // Set before the save and the quit, so that a close event arriving while these run does not
    // save or quit a second time.
    m_ended = true;
    m_actions->zSave(m_release->isChecked());
    if (m_quit)
        m_quit();
    else
        QCoreApplication::quit();
}

} // namespace zym
