#include "updater/UpdateRows.h"

namespace {
bool IsDownloading(int status) { return status == 5 || status == 13; }
bool IsInstalling(int status) { return status == 7 || status == 14; }
}  // namespace

unsigned CUpdateRows::StatusTextId(int status) {
    static const unsigned ids[] = {0,   118, 119, 120, 121, 122, 123, 124, 125, 126,
                                   127, 130, 134, 135, 136, 137, 138, 139, 140};
    return status > 0 && status < static_cast<int>(sizeof(ids) / sizeof(ids[0])) ? ids[status] : 0;
}

int CUpdateRows::ClampPercent(int percent) {
    if (percent == kUnknownPercent || percent == kUnchangedPercent) return percent;
    return percent < 0 ? 0 : percent > 100 ? 100 : percent;
}

CUpdateRows::Change CUpdateRows::Apply(const RowEvent& event) {
    Change change;
    const int percent = ClampPercent(event.percent);
    int row = event.row;
    if (row == -2) row = m_downloading;
    else if (row == -3) row = m_installing;
    else if (row == -1) {
        if (!event.hasName) return change;
        UpdateRow added;
        added.product = event.name.substr(0, kMaxProductChars);
        // A new row without a percent starts empty.
        added.percent = percent == kUnchangedPercent ? 0 : percent;
        m_rows.push_back(added);
        change.row = static_cast<int>(m_rows.size()) - 1;
        change.appended = true;
        row = change.row;
    }
    if (row < 0 || row >= static_cast<int>(m_rows.size())) return change;
    change.row = row;
    UpdateRow& target = m_rows[row];
    if (!change.appended && percent != kUnchangedPercent && percent != target.percent) {
        target.percent = percent;
        change.percentChanged = true;
    }
    if (event.status != 0) {
        target.status = event.status;
        change.statusChanged = true;
        if (IsDownloading(event.status)) m_downloading = row;
        if (IsInstalling(event.status)) m_installing = row;
    }
    return change;
}

bool CUpdateRows::Remove(int row) {
    if (row == -1) {
        const bool any = !m_rows.empty();
        m_rows.clear();
        m_downloading = m_installing = -1;
        return any;
    }
    if (row < 0 || row >= static_cast<int>(m_rows.size())) return false;
    m_rows.erase(m_rows.begin() + row);
    // Remembered rows follow the rows that moved up; a removed one is forgotten.
    for (int* remembered : {&m_downloading, &m_installing}) {
        if (*remembered == row) *remembered = -1;
        else if (*remembered > row) --*remembered;
    }
    return true;
}
