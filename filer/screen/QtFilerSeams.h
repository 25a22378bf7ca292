// QtFilerSeams: the filer's Qt windows, mail-store checks, agent control and record routines, made current together for as long as they live.
#pragma once

#include "filer/screen/QtFilerAgentControl.h"
#include "filer/screen/QtFilerMailStoreChecks.h"
#include "filer/screen/QtFilerRecordRoutines.h"
#include "filer/screen/QtFilerWindows.h"

namespace zym {

// The program makes them current before Main runs; the ones that were current before come back
// when they go.
class QtFilerSeams {
public:
    QtFilerSeams()
        : m_previousWindows(FilerWindows::setCurrent(&windows)),
          m_previousMailStore(FilerMailStoreChecks::setCurrent(&mailStore)),
          m_previousAgentControl(FilerAgentControl::setCurrent(&agentControl)),
          m_previousRecords(FilerRecordRoutines::setCurrent(&records))
    {
    }
    ~QtFilerSeams()
    {
        FilerWindows::setCurrent(m_previousWindows);
        FilerMailStoreChecks::setCurrent(m_previousMailStore);
        FilerAgentControl::setCurrent(m_previousAgentControl);
        FilerRecordRoutines::setCurrent(m_previousRecords);
    }
    QtFilerSeams(const QtFilerSeams &) = delete;
    QtFilerSeams &operator=(const QtFilerSeams &) = delete;

    QtFilerWindows windows;
    QtFilerMailStoreChecks mailStore;
    QtFilerAgentControl agentControl;
    QtFilerRecordRoutines records;

private:
    FilerWindows *m_previousWindows;
    FilerMailStoreChecks *m_previousMailStore;
    FilerAgentControl *m_previousAgentControl;
    FilerRecordRoutines *m_previousRecords;
};

} // namespace zym
