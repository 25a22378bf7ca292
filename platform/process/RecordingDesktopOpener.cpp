// RecordingDesktopOpener: the record of targets.
#include "platform/process/RecordingDesktopOpener.h"

#include <utility>

namespace zym {

Status RecordingDesktopOpener::open(const QString &target)
{
    m_opened.append(target);
    return m_result;
}

void RecordingDesktopOpener::setResult(Status result)
{
    m_result = std::move(result);
}

} // namespace zym
