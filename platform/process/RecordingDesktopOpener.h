// RecordingDesktopOpener: a desktop opener for tests that records what it was asked to open.
#pragma once

#include "platform/process/DesktopOpener.h"

#include <QStringList>

namespace zym {

// Opens nothing; keeps every target in order and answers with the status a test chose.
class RecordingDesktopOpener : public DesktopOpener {
public:
    Status open(const QString &target) override;

    const QStringList &opened() const { return m_opened; }
    // The answer to the following open() calls (success until set).
    void setResult(Status result);
    void clear() { m_opened.clear(); }

private:
    QStringList m_opened;
    Status m_result;
};

} // namespace zym
