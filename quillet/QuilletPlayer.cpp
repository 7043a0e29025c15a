/*
 * Plays a parsed story to the sink callback of a PlayContext as a series of progress events.
 * PlayStory drives one Player through the main story and, after a stop request, through the stop
 * section. Each step goes through Do to Send, which waits the current delay, notes end-handle and
 * finish events, and turns a nonzero callback answer into a stop request. Both plays share the
 * Player's state (delay, sent flags, stop request), so events already sent in the main story are
 * not repeated. A signalled cancel handle ends play with Cancelled.
 */
#include "quillet/QuilletPlayer.h"

namespace {

class Player {
public:
    explicit Player(PlayContext& context) : m_context(context) {}

    // Plays steps until the end, a stop request (when stoppable) or a cancel.
    PlayEnd Play(const Story& story, bool stoppable) {
        // Kept for Progress, which checks stop requests only in a stoppable play.
        m_stoppable = stoppable;
        for (const ScriptStep& step : story) {
            if (!Do(step)) return PlayEnd::Cancelled;
            if (stoppable && m_stopRequested) return PlayEnd::Stopped;
        }
        return PlayEnd::Finished;
    }

    // Waits on the cancel handle for up to ms. Only WAIT_TIMEOUT counts as not cancelled, so a
    // signalled handle ends play.
    bool Pause(int ms) { return !m_context.cancel || WaitForSingleObject(m_context.cancel, ms) == WAIT_TIMEOUT; }
    bool Cancelled() { return !Pause(0); }

    // Sends one event after the current delay; false when cancelled.
    bool Send(int event, INT_PTR data) {
        // A zero delay still polls the cancel handle, so cancellation is seen before every event.
        if (m_delay > 0 ? !Pause(m_delay) : Cancelled()) return false;
        // These flags are set before the callback runs, so PlayStory does not send the events
        // again, even when the callback asks to stop.
        if (event == QUILLET_EVENT_END_HANDLE) m_endSent = true;
        if (event == QUILLET_EVENT_FINISHED) m_finished = true;
        if (m_context.sink.callback && m_context.sink.callback(m_context.sink.window, event, data) != 0)
            m_stopRequested = true;
        return true;
    }

    bool Item(int row, const wchar_t* name, int status, int percent) {
        ItemProgress item = {row, name, status, percent};
        // The item lives on this stack frame, so the pointer passed to the callback is valid only
        // during the callback.
        return Send(QUILLET_EVENT_ITEM, reinterpret_cast<INT_PTR>(&item));
    }

    bool Do(const ScriptStep& step) {
        switch (step.kind) {
        case StepKind::Append:
            return Item(QUILLET_ROW_APPEND, step.hasText ? step.text.c_str() : nullptr, step.status, step.percent);
        case StepKind::Products:
            // Appends one row per new product name; an empty list sends nothing and succeeds.
            for (const std::wstring& name : m_context.newProducts)
                if (!Item(QUILLET_ROW_APPEND, name.c_str(), step.status, step.percent)) return false;
            return true;
        case StepKind::Row:
            return Item(step.row, nullptr, step.status, step.percent);
        case StepKind::Progress:
            return Progress(step);
        case StepKind::Unknown:
            return Item(step.row, nullptr, 0, QUILLET_PERCENT_UNKNOWN);
        case StepKind::Warning:
            return Send(QUILLET_EVENT_WARNING, reinterpret_cast<INT_PTR>(step.text.c_str()));
        case StepKind::Nothing:
            return Send(QUILLET_EVENT_NOTHING, 0);
        case StepKind::Remove:
            return Send(QUILLET_EVENT_REMOVE_ROW, step.row);
        case StepKind::EndHandle:
            return Send(QUILLET_EVENT_END_HANDLE, reinterpret_cast<INT_PTR>(m_context.endHandle));
        case StepKind::Wait:
            // Wait pauses once. Delay changes the pause before every later event, including events
            // in the stop section.
            return Pause(step.ms);
        case StepKind::Delay:
            m_delay = step.ms;
            return true;
        case StepKind::Finish:
            return Send(QUILLET_EVENT_FINISHED, step.flags);
        }
        return true;
    }

    // Percents from..to by step; the last event carries "to" exactly.
    bool Progress(const ScriptStep& step) {
        // Example: from 10 to 35 by 10 sends 10, 20 and 30; then 40 passes 35, so 35 is sent. From
        // 50 to 20 by 20 sends 50, 30 and then 20. Equal ends send a single event.
        const int direction = step.to >= step.from ? 1 : -1;
        for (int percent = step.from;; percent += direction * step.step) {
            const bool last = direction > 0 ? percent >= step.to : percent <= step.to;
            if (!Item(step.row, nullptr, step.status, last ? step.to : percent)) return false;
            // In a stoppable play a stop request ends the run early, and Play then returns Stopped
            // after this step.
            if (last || (m_stoppable && m_stopRequested)) return true;
        }
    }

    bool m_endSent = false;
    bool m_finished = false;
    bool m_stopRequested = false;

private:
    bool m_stoppable = true;
    PlayContext& m_context;
    // Initialized from m_context, which is declared earlier, so the reference is already bound
    // here; putting this field before m_context would read an unbound reference.
    int m_delay = m_context.delayMs;
};

bool Names(const Story& story, StepKind kind) {
    for (const ScriptStep& step : story)
        if (step.kind == kind) return true;
    return false;
}

}  // namespace

PlayEnd PlayStory(const Story& story, const Story* stopSection, PlayContext& context) {
    Player player(context);
    // A story without its own EndHandle step gets the end handle before its first step; a story
    // that has one sends it when that step is reached.
    if (!Names(story, StepKind::EndHandle) &&
        !player.Send(QUILLET_EVENT_END_HANDLE, reinterpret_cast<INT_PTR>(context.endHandle)))
        return PlayEnd::Cancelled;
    PlayEnd end = player.Play(story, true);
    if (end == PlayEnd::Cancelled) return end;
    // The stop section is played unstoppable, so a further nonzero answer does not cut it short.
    if (end == PlayEnd::Stopped && stopSection && player.Play(*stopSection, false) == PlayEnd::Cancelled)
        return PlayEnd::Cancelled;
    // This covers a story that was stopped before reaching its own EndHandle step.
    if (!player.m_endSent && !player.Send(QUILLET_EVENT_END_HANDLE, reinterpret_cast<INT_PTR>(context.endHandle)))
        return PlayEnd::Cancelled;
    if (!player.m_finished && !player.Send(QUILLET_EVENT_FINISHED, 0)) return PlayEnd::Cancelled;
    // A stopped play returns Stopped even after a complete stop section.
    return end;
}
