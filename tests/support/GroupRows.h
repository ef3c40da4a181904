#pragma once

#include "triggers/SysControl.h"

// Group limits for one test, restored after it: a loaded machine must not end a group on time.
struct GroupRowsFor {
    explicit GroupRowsFor(int rows) : m_before(SysControl::sc_GroupLimits()) {
        SysControl::sc_SetGroupLimits({rows, 60000});
    }
    ~GroupRowsFor() { SysControl::sc_SetGroupLimits(m_before); }
    GroupRowsFor(const GroupRowsFor&) = delete;
    GroupRowsFor& operator=(const GroupRowsFor&) = delete;
    SysControl::GroupLimits m_before;
};
