#pragma once

#include "triggers/SysControl.h"

// Group limits for one test, restored after it: a loaded machine must not end a group on time.
struct GroupRowsFor {
    explicit GroupRowsFor(int rows)
        : m_rows(SysControl::sc_GroupRows), m_millis(SysControl::sc_GroupMillis) {
        SysControl::sc_GroupRows = rows;
        SysControl::sc_GroupMillis = 60000;
    }
    ~GroupRowsFor() {
        SysControl::sc_GroupRows = m_rows;
        SysControl::sc_GroupMillis = m_millis;
    }
    GroupRowsFor(const GroupRowsFor&) = delete;
    GroupRowsFor& operator=(const GroupRowsFor&) = delete;
    int m_rows, m_millis;
};
