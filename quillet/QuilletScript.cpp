/*
 * Turns script text into a QuilletScript. Lines are trimmed, and blank lines or lines starting
 * with # are skipped. A bracketed line selects one of the sections updates, newproduct or stop;
 * any other line is a command named by its first word. Before any section, commands are settings
 * handled by ParseSetting; inside a section, each valid line becomes a ScriptStep appended to that
 * section's story through ParseStep. Line reads words and integers from the left and can return
 * the rest of the line as text. Invalid lines are not fatal: they are listed in problems with
 * their line number.
 */
#include "quillet/QuilletScript.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cwchar>
#include <cwctype>
#include <sstream>

#include "base/UniqueResource.h"

namespace {

// Upper bound, in milliseconds, for wait and delay values, enforced by Line::Ms.
const int kMaxMs = 600000;
const DWORD kMaxScriptBytes = 1 << 20;

std::wstring Trim(const std::wstring& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && std::iswspace(text[begin])) ++begin;
    while (end > begin && std::iswspace(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// A whole decimal integer, optionally signed.
bool ToInt(const std::wstring& word, int& value) {
    if (word.empty()) return false;
    wchar_t* end = nullptr;
    errno = 0;
    const long number = std::wcstol(word.c_str(), &end, 10);
    // end must reach the terminator, so "12x" fails while "-3" and "+7" pass. Out-of-range values
    // fail through ERANGE or the int bounds.
    if (*end != L'\0' || errno == ERANGE || number < INT_MIN || number > INT_MAX) return false;
    value = static_cast<int>(number);
    return true;
}

// Reads the line as words; the rest of the line after the words taken is
// kept as text (product names and warnings may hold spaces).
class Line {
public:
    explicit Line(const std::wstring& text) : m_text(text) {}

    // Skips leading whitespace and takes the next run of non-space characters; returns false at
    // the end of the line.
    bool Word(std::wstring& word) {
        while (m_pos < m_text.size() && std::iswspace(m_text[m_pos])) ++m_pos;
        const size_t start = m_pos;
        while (m_pos < m_text.size() && !std::iswspace(m_text[m_pos])) ++m_pos;
        word = m_text.substr(start, m_pos - start);
        return !word.empty();
    }
    bool Int(int& value) {
        std::wstring word;
        return Word(word) && ToInt(word, value);
    }
    bool Ms(int& value) { return Int(value) && value >= 0 && value <= kMaxMs; }
    // min guards a position past the end, which keeps substr from throwing.
    std::wstring Rest() { return Trim(m_text.substr(std::min(m_pos, m_text.size()))); }
    bool AtEnd() { return Rest().empty(); }

private:
    std::wstring m_text;
    size_t m_pos = 0;
};

bool ParseRemove(Line& line, ScriptStep& step) {
    std::wstring word;
    if (!line.Word(word)) return false;
    if (word == L"all") {
        // -1 marks removal of all rows; an explicit row must be zero or more.
        step.row = -1;
        return true;
    }
    return ToInt(word, step.row) && step.row >= 0;
}

bool ParseFinish(Line& line, ScriptStep& step) {
    std::wstring word;
    // Words may repeat and their flags are OR-ed, so "finish close restart" gives 3 and a bare
    // "finish" gives 0. Any other word rejects the line.
    while (line.Word(word)) {
        if (word == L"close")
            step.flags |= 1;
        else if (word == L"restart")
            step.flags |= 2;
        else
            return false;
    }
    return true;
}

bool ParseProgress(Line& line, ScriptStep& step) {
    if (!line.Int(step.row) || !line.Int(step.from) || !line.Int(step.to) || !line.Int(step.step)) return false;
    // The status is an optional fifth integer; when it is absent it keeps its default of 0.
    if (!line.AtEnd() && !line.Int(step.status)) return false;
    // Both ends must be percentages from 0 to 100 and the step must be positive, which keeps the
    // Player's progress loop finite.
    return step.from >= 0 && step.from <= 100 && step.to >= 0 && step.to <= 100 && step.step > 0;
}

// Parses the step of one line of a story; false when the line is not valid.
bool ParseStep(const std::wstring& command, Line& line, ScriptStep& step) {
    if (command == L"append") {
        step.kind = StepKind::Append;
        if (!line.Int(step.status) || !line.Int(step.percent)) return false;
        // The name is everything after the two integers, spaces included. hasText lets the player
        // send a null name when none was given.
        step.text = line.Rest();
        step.hasText = !step.text.empty();
        return true;
    }
    if (command == L"products") {
        step.kind = StepKind::Products;
        return line.Int(step.status) && line.Int(step.percent) && line.AtEnd();
    }
    if (command == L"row") {
        step.kind = StepKind::Row;
        return line.Int(step.row) && line.Int(step.status) && line.Int(step.percent) && line.AtEnd();
    }
    if (command == L"progress") {
        step.kind = StepKind::Progress;
        return ParseProgress(line, step) && line.AtEnd();
    }
    if (command == L"unknown") {
        step.kind = StepKind::Unknown;
        return line.Int(step.row) && line.AtEnd();
    }
    if (command == L"warning") {
        step.kind = StepKind::Warning;
        // Warning text may be empty; the line is always accepted.
        step.text = line.Rest();
        return true;
    }
    if (command == L"nothing") {
        step.kind = StepKind::Nothing;
        return line.AtEnd();
    }
    if (command == L"remove") {
        step.kind = StepKind::Remove;
        return ParseRemove(line, step) && line.AtEnd();
    }
    if (command == L"endhandle") {
        step.kind = StepKind::EndHandle;
        return line.AtEnd();
    }
    // Inside a section, "delay" is this step; before any section the same word is the script-wide
    // setting.
    if (command == L"wait" || command == L"delay") {
        step.kind = command == L"wait" ? StepKind::Wait : StepKind::Delay;
        return line.Ms(step.ms) && line.AtEnd();
    }
    if (command == L"finish") {
        step.kind = StepKind::Finish;
        return ParseFinish(line, step);
    }
    return false;
}

// Settings stand before the first section.
bool ParseSetting(const std::wstring& command, Line& line, QuilletScript& script) {
    if (command == L"create") return line.Int(script.createResult) && line.AtEnd();
    if (command == L"delay") return line.Ms(script.delayMs) && line.AtEnd();
    if (command == L"log") {
        script.logPath = line.Rest();
        // A log line with no path is rejected.
        return !script.logPath.empty();
    }
    return false;
}

}  // namespace

const Story* QuilletScript::Section(const std::wstring& name) const {
    const auto it = sections.find(name);
    return it == sections.end() ? nullptr : &it->second;
}

QuilletScript ParseQuilletScript(const std::wstring& text) {
    QuilletScript script;
    std::wistringstream input(text);
    std::wstring raw;
    Story* section = nullptr;
    int number = 0;
    while (std::getline(input, raw)) {
        // Counts every line, blank and comment lines included, so problem reports match the file's
        // line numbers.
        ++number;
        const std::wstring content = Trim(raw);
        if (content.empty() || content[0] == L'#') continue;
        bool ok = false;
        if (content.front() == L'[' && content.back() == L']') {
            const std::wstring name = Trim(content.substr(1, content.size() - 2));
            // A header with any other name is reported as a problem and clears the current
            // section.
            ok = name == L"updates" || name == L"newproduct" || name == L"stop";
            // operator[] creates the story on first use, so a repeated header appends to the same
            // story.
            section = ok ? &script.sections[name] : nullptr;
        } else {
            Line line(content);
            std::wstring command;
            line.Word(command);
            if (section) {
                ScriptStep step;
                ok = ParseStep(command, line, step);
                if (ok) section->push_back(step);
            } else {
                ok = ParseSetting(command, line, script);
            }
        }
        if (!ok) script.problems.push_back(L"line " + std::to_wstring(number) + L" ignored: " + content);
    }
    return script;
}

bool LoadQuilletScript(const std::wstring& path, QuilletScript& script) {
    // Reset first, so every failure below leaves the empty script.
    script = QuilletScript();
    UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    LARGE_INTEGER size;
    // Files larger than kMaxScriptBytes (1 MiB) are refused rather than read.
    if (!GetFileSizeEx(file.get(), &size) || size.QuadPart > kMaxScriptBytes) return false;
    std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    if (!bytes.empty() && (!ReadFile(file.get(), &bytes[0], static_cast<DWORD>(bytes.size()), &read, nullptr) ||
                           read != bytes.size()))
        return false;
    // Drops a UTF-8 byte-order mark.
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
    std::wstring text;
    if (!bytes.empty()) {
        // The first call measures the wide length; the second converts into a buffer of that size.
        const int length = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
        if (length <= 0) return false;
        text.assign(length, L'\0');
        MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), &text[0], length);
    }
    script = ParseQuilletScript(text);
    return true;
}
