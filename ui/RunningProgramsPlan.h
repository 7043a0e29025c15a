#pragma once
#include <string>
#include <vector>

// Programs that run while their traces would be cleaned: before a clean the
// scan page asks about each selected application one of whose programs
// runs, once, and carries out the answers. This is the bookkeeping of those
// answers, without a window: who is asked next, which programs are asked to
// close, which applications the clean leaves out, and what the summary says.

// One application of the last scan whose program runs now.
struct RunningApplication {
    void* node = nullptr;                // the engine's application node
    std::wstring name;                   // as the definitions name it
    std::vector<std::wstring> processes;  // its executables that run, lower case
};

// The user's answer to the question about one application. Cancel (the
// question closed) calls the whole clean off.
enum class RunningChoice { CloseAndGoOn, Skip, CleanAnyway, Cancel };

class CRunningProgramsPlan {
public:
    enum class Outcome {
        Unanswered,
        Closing,        // asked to close; the clean waits for it
        Closed,         // closed in time: its traces are cleaned
        Skipped,        // left out by the user's choice, or by an unattended clean
        NotClosed,      // asked to close, still running when the wait ended: left out
        CleanedAnyway,  // the user chose to clean while it runs
    };
    struct Entry {
        RunningApplication application;
        Outcome outcome = Outcome::Unanswered;
    };

    explicit CRunningProgramsPlan(std::vector<RunningApplication> running = {});

    // The application to ask about next; null once every one is answered or
    // the clean was called off.
    const RunningApplication* Next() const;
    // Records the answer for Next().
    void Answer(RunningChoice choice);
    // An unattended clean asks nobody: every running application is left out.
    void SkipAll();
    bool Cancelled() const { return m_cancelled; }
    bool Unattended() const { return m_unattended; }

    // The executables to ask to close (of the applications being closed).
    std::vector<std::wstring> ProcessesToClose() const;
    bool Waiting() const;
    // After a look at what runs: an application being closed whose node is
    // not among `stillRunning` has closed; once `timeUp`, those still running
    // are left out (never ended by force, never cleaned under a program the
    // user wanted closed first).
    void Update(const std::vector<void*>& stillRunning, bool timeUp);

    // Nodes of the applications the clean leaves out.
    std::vector<void*> LeftOut() const;
    // Names of the applications with this outcome, in the order asked.
    std::vector<std::wstring> Names(Outcome outcome) const;
    const std::vector<Entry>& Entries() const { return m_entries; }

private:
    std::vector<Entry> m_entries;
    bool m_cancelled = false;
    bool m_unattended = false;
};

// The names joined with ", ".
std::wstring JoinNames(const std::vector<std::wstring>& names);
