#include "ui/GroupAccess.h"

#include <oleacc.h>

#include <string>

bool CGroupAccess::Describe(long id, AccessibleInfo& info) const {
    if (id != CHILDID_SELF || !m_group) return false;
    const std::wstring caption = WindowCaption(m_group);
    info.name = AccessibleCaption(caption);
    info.role = ROLE_SYSTEM_GROUPING;
    info.state = STATE_SYSTEM_READONLY | (IsWindowVisible(m_group) ? 0 : STATE_SYSTEM_INVISIBLE);
    GetClientRect(m_group, &info.location);
    return true;
}
