// SetUpWindow: the launcher's set-up window (frmSetUp), which installs supporting components.
#include "startup/ui/SetUpWindow.h"

#include "startup/SetUpActions.h"
#include "startup/ui/TwipsGeometry.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPushButton>

#include <array>

namespace zym {

namespace {

// A top left corner in twips, as placeTwips takes it; the size is the same for all buttons.
struct Place {
    int left;
    int top;
};

// The install buttons' places, in the order SetUpActions gives them, and the Quit button's.
constexpr std::array<Place, 3> kInstallPlaces{{{2340, 855}, {2325, 1830}, {2325, 2790}}};
constexpr Place kQuitPlace{2310, 3840};
constexpr int kButtonWidth = 2160;
constexpr int kButtonHeight = 735;

} // namespace

SetUpWindow::SetUpWindow(LauncherContext &context, QWidget *parent)
    : QWidget(parent), m_actions(std::make_unique<SetUpActions>(context))
{
    setObjectName(QStringLiteral("frmSetUp"));
    setWindowTitle(QStringLiteral("Set Up"));
    sizeClientTwips(this, 7605, 4830);

    QWidget *previous = nullptr;
    const QList<SetUpProgram> programs = m_actions->programs();
    // Stops at the shorter of the two lists: with two programs the third place stays empty, and a
    // fourth program would get no button. The casts keep the comparison between signed numbers.
    for (qsizetype i = 0; i < programs.size() && i < static_cast<qsizetype>(kInstallPlaces.size()); ++i) {
        // A copy, which the click handler captures in turn: the list ends with the constructor,
        // but clicks come later.
        const SetUpProgram program = programs[i];
        auto *button = new QPushButton(program.caption, this);
        button->setObjectName(program.objectName);
        button->setToolTip(program.toolTip);
        placeTwips(button, kInstallPlaces[static_cast<size_t>(i)].left, kInstallPlaces[static_cast<size_t>(i)].top,
                   kButtonWidth, kButtonHeight);
        connect(button, &QPushButton::clicked, this,
                [this, program] { m_actions->zRunAs(program.folder, program.program, program.title); });
        // Links each button to the one before it, so the tab order follows the list and ends at
        // Quit. With no programs, Quit stands alone and needs no link.
        if (previous)
            setTabOrder(previous, button);
        previous = button;
    }
    auto *quit = new QPushButton(QStringLiteral("&Quit"), this);
    quit->setObjectName(QStringLiteral("cmdClose"));
    placeTwips(quit, kQuitPlace.left, kQuitPlace.top, kButtonWidth, kButtonHeight);
    if (previous)
        setTabOrder(previous, quit);
    connect(quit, &QPushButton::clicked, this, &QWidget::close);
}

// Defined here because SetUpActions is complete only in this file, as its deletion requires.
SetUpWindow::~SetUpWindow() = default;

void SetUpWindow::setQuitHandler(std::function<void()> quit)
{
    m_quit = std::move(quit);
}

// Nothing is saved on closing. The handler runs on every close event, with no guard against a
// second one, so it must bear being called again.
void SetUpWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    if (m_quit)
        m_quit();
    else
        QCoreApplication::quit();
}

} // namespace zym
