// MessageService: beep, box, log line and count of each report, by the program's rules.
#include "common/MessageService.h"

#include "common/Log.h"
#include "common/ValueHelpers.h"

#include "platform/ui/UiServices.h"

#include <atomic>
#include <exception>
#include <utility>
#include <algorithm>
#include <vector>

namespace zym {

namespace {

std::atomic<MessageService *> g_current{nullptr};

MessageService &defaultService()
{
    static MessageService service;
    return service;
}

QString describe(const std::exception &e) { return QString::fromLocal8Bit(e.what()); }

struct HeldBox {
    bool error = true;
    QString text;
    QString title;
    // Reads the text when the box is shown (then logged); empty: the text stands.
    std::function<QString()> read;
};

// Per thread: a thread holds boxes only for the files its own scopes keep locked.
int &boxesHeld()
{
    thread_local int held = 0;
    return held;
}

std::vector<HeldBox> &heldBoxes()
{
    thread_local std::vector<HeldBox> boxes;
    return boxes;
}

// Whether a hold made since the boxes began to wait asked for one box.
bool &gathering()
{
    thread_local bool one = false;
    return one;
}

// The most lines one gathered box lists; the rest are counted (each is in the log).
constexpr int kGatheredLines = 20;

std::vector<HeldBox> gathered(const std::vector<HeldBox> &boxes)
{
    if (boxes.size() < 2)
        return boxes;
    QStringList lines;
    for (size_t i = 0; i < boxes.size() && i < kGatheredLines; ++i)
        lines << boxes[i].text;
    if (boxes.size() > kGatheredLines)
        lines << QStringLiteral("... and %1 more (each is in the log).").arg(boxes.size() - kGatheredLines);
    const bool anError = std::any_of(boxes.begin(), boxes.end(), [](const HeldBox &box) { return box.error; });
    return {HeldBox{anError, lines.join(QLatin1Char('\n')), boxes.front().title, {}}};
}

// The texts of the held boxes that are read when shown, read now and logged.
void readNow(std::vector<HeldBox> &boxes)
{
    for (HeldBox &box : boxes) {
        if (!box.read)
            continue;
        try {
            box.text = box.read();
        } catch (const std::exception &e) {
            box.text = describe(e);
        }
        box.read = nullptr;
        MessageService::current().logError(box.text);
    }
}

} // namespace

MessageService::MessageService(MessageRules rules) : m_rules(std::move(rules)) {}

void MessageService::setRules(MessageRules rules) { m_rules = std::move(rules); }

void MessageService::showErr(const QString &text)
{
    try {
        UiServices &ui = UiServices::current();
        if (!m_rules.silent) {
            if (boxesHeld()) {
                heldBoxes().push_back({true, text, m_rules.errorTitle, {}});
            } else {
                ui.beep();
                ui.error(text, m_rules.errorTitle);
            }
        }
        logError(text);
    } catch (const std::exception &e) {
        // The report itself failed: say so plainly, and still count the error.
        UiServices::current().message(describe(e) + QStringLiteral(" ShowErr()"));
    }
    count();
}

void MessageService::showErr(std::function<QString()> text)
{
    if (boxesHeld() && !m_rules.silent) {
        // Logged as it is read, by the service current when the box is shown.
        heldBoxes().push_back({true, QString(), m_rules.errorTitle, std::move(text)});
        count();
        return;
    }
    QString read;
    try {
        read = text();
    } catch (const std::exception &e) {
        read = describe(e);
    }
    showErr(read);
}

void MessageService::logError(const QString &text)
{
    if (!m_rules.logErrors || m_rules.logErrors()) {
        const QString line = m_rules.errorLogPrefix + text;
        if (m_rules.log)
            m_rules.log(line);
        else
            LogIt(line);
    }
}

void MessageService::showWarning(const QString &text)
{
    if (m_rules.silent)
        return;
    try {
        if (boxesHeld()) {
            heldBoxes().push_back({false, text, QString(), {}});
            return;
        }
        UiServices &ui = UiServices::current();
        ui.beep();
        ui.warning(text);
    } catch (const std::exception &e) {
        showErr(describe(e));
    }
}

bool MessageService::showConfirm(const QVariant &question)
{
    try {
        return UiServices::current().confirm(valueText(Nz(question, QString())));
    } catch (const std::exception &e) {
        showErr(describe(e));
        return false;
    }
}

void MessageService::showMessage(bool show, const QString &text)
{
    if (m_rules.silent)
        return;
    try {
        if (show)
            UiServices::current().showStatus(text);
        else
            UiServices::current().hideStatus();
    } catch (const std::exception &e) {
        showErr(describe(e));
    }
}

void MessageService::optionNotAvailable()
{
    UiServices::current().message(QStringLiteral("Option Not Yet Available!"));
}

BoxHold::BoxHold(Release release)
{
    ++boxesHeld();
    if (release == Release::OneBox)
        gathering() = true;
}

BoxHold::~BoxHold()
{
    if (--boxesHeld() > 0)
        return;
    // Taken out first: a box shown here may lead to another report.
    std::vector<HeldBox> boxes;
    boxes.swap(heldBoxes());
    // Taken before the texts are read: reading one may hold boxes of its own for a moment.
    const bool oneBox = std::exchange(gathering(), false);
    readNow(boxes);
    if (oneBox)
        boxes = gathered(boxes);
    for (const HeldBox &box : boxes) {
        try {
            UiServices &ui = UiServices::current();
            ui.beep();
            if (box.error)
                ui.error(box.text, box.title);
            else
                ui.warning(box.text);
        } catch (const std::exception &e) {
            UiServices::current().message(describe(e) + QStringLiteral(" ShowErr()"));
        }
    }
}

bool BoxHold::askInstead(const QString &question)
{
    if (boxesHeld() != 1)
        return false;
    std::vector<HeldBox> boxes;
    boxes.swap(heldBoxes());
    readNow(boxes);
    QStringList texts;
    for (const HeldBox &box : gathered(boxes))
        texts << box.text;
    texts << question;
    try {
        UiServices &ui = UiServices::current();
        ui.beep();
        return ui.confirm(texts.join(QStringLiteral("\n\n")));
    } catch (const std::exception &e) {
        UiServices::current().message(describe(e) + QStringLiteral(" ShowConfirm()"));
        return false;
    }
}

qint32 MessageService::errorCount() const { return m_rules.errorCounter ? *m_rules.errorCounter : m_ownCount; }

void MessageService::count()
{
    qint32 &counter = m_rules.errorCounter ? *m_rules.errorCounter : m_ownCount;
    ++counter;
    if (m_rules.errorLimit > 0 && counter > m_rules.errorLimit && m_rules.errorLimitReached)
        m_rules.errorLimitReached();
}

MessageService &MessageService::current()
{
    MessageService *service = g_current.load();
    return service ? *service : defaultService();
}

MessageService *MessageService::setCurrent(MessageService *service) { return g_current.exchange(service); }

} // namespace zym
