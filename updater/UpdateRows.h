#pragma once
#include <string>
#include <vector>

// The update window's rows as a plain model: the library's row events
// (event 4 and 5) applied to a list of products, with the rows last
// reported downloading and installing. The window shows what this holds.

struct UpdateRow {
    std::wstring product;
    int status = 0;   // 0: none yet, else the status code last given
    int percent = 0;  // 0 to 100, or kUnknownPercent (moving glow)
};

// One row event as the library sent it, copied out of its memory.
struct RowEvent {
    int row = 0;
    bool hasName = false;
    std::wstring name;
    int status = 0;
    int percent = 0;
};

class CUpdateRows {
public:
    static constexpr int kUnknownPercent = -1;
    static constexpr int kUnchangedPercent = -2;
    static constexpr size_t kMaxProductChars = 255;
    static constexpr int kDownloadDone = 15;  // "Download abgeschlossen"

    struct Change {
        int row = -1;           // the row touched; -1: none
        bool appended = false;
        bool percentChanged = false;
        bool statusChanged = false;
    };

    // Applies event 4. Row -1 appends a row when a name is given; -2 and -3
    // address the remembered downloading and installing rows; rows that do
    // not exist are ignored. Percentages below -2 count as 0 and above 100
    // as 100; names are cut to kMaxProductChars.
    Change Apply(const RowEvent& event);
    // Applies event 5: one row, or every row for -1. False when nothing was
    // removed.
    bool Remove(int row);

    const std::vector<UpdateRow>& Rows() const { return m_rows; }
    int DownloadingRow() const { return m_downloading; }
    int InstallingRow() const { return m_installing; }

    // The string id of a status code's text; 0 for codes without one
    // (their text is empty).
    static unsigned StatusTextId(int status);
    static int ClampPercent(int percent);

private:
    std::vector<UpdateRow> m_rows;
    int m_downloading = -1;
    int m_installing = -1;
};
