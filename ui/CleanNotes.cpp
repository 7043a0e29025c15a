/*
 * Builds what is shown after a clean and after a restart, as strings. RunningProgramsNotes and
 * CaveatNotes return RTF fragments made of Line paragraphs, and RestartReportText returns plain
 * message text. Each takes its wording from caller-supplied texts and fills their %s or %d
 * placeholders with names and counts through FormatText or FormatNumber. An empty result means
 * there is nothing to say.
 */
#include "ui/CleanNotes.h"

#include "ui/ScanPageLogic.h"

namespace {

// Index i pairs with texts.fileCaveats[i], so this order must match that array. The loop in
// CaveatNotes walks exactly these five entries.
constexpr std::uint32_t kFileCaveats[] = {kCaveatCompressed, kCaveatSparse, kCaveatEncrypted, kCaveatOtherNames,
                                          kCaveatCloudPlaceholder};
// Index i pairs with texts.diskCaveats[i] and with diskCounts[i] in CaveatNotes, which walks
// exactly these three.
constexpr std::uint32_t kDiskCaveats[] = {kCaveatSolidState, kCaveatDiskUnknown, kCaveatShadowCopies};

// One RTF paragraph at \fs18, which is 9 pt since RTF font sizes are in half-points.
std::string Line(const std::wstring& text) { return "\\fs18 " + RtfText(text, true) + "\\par "; }

}  // namespace

// Replaces each %s in turn. For example, "a %s b %s" with {"X"} copies "a X" and moves from to 4;
// the loop then ends and the tail " b %s" is kept, giving "a X b %s". Values left over after the
// last %s are ignored.
std::wstring FormatText(const std::wstring& format, const std::vector<std::wstring>& values) {
    std::wstring out;
    size_t from = 0;
    for (const std::wstring& value : values) {
        const size_t at = format.find(L"%s", from);
        if (at == std::wstring::npos) break;
        out += format.substr(from, at - from) + value;
        from = at + 2;
    }
    return out + format.substr(from);
}

std::string RunningProgramsNotes(const RunningNotesTexts& texts, const CRunningProgramsPlan& plan) {
    using Outcome = CRunningProgramsPlan::Outcome;
    const std::vector<std::wstring> skipped = plan.Names(Outcome::Skipped);
    const std::vector<std::wstring> notClosed = plan.Names(Outcome::NotClosed);
    // Returns an empty string when no program was skipped or left running, so the caller adds
    // nothing. Otherwise the notes open with an empty paragraph.
    if (skipped.empty() && notClosed.empty()) return {};
    std::string out = "\\par ";
    // \cf2 switches to entry 2 of the document's colour table for the line, and \cf0 returns to
    // the default colour.
    if (!skipped.empty()) out += "\\cf2 " + Line(FormatText(texts.skipped, {JoinNames(skipped)})) + "\\cf0 ";
    if (!notClosed.empty()) out += "\\cf2 " + Line(FormatText(texts.notClosed, {JoinNames(notClosed)})) + "\\cf0 ";
    // The unattended explanation is only reached when at least one application was left out.
    if (plan.Unattended()) out += Line(texts.unattended);
    return out;
}

std::string CaveatNotes(const CaveatNotesTexts& texts, const std::vector<ShredOutcome>& outcomes) {
    std::string files;
    size_t listed = 0, unlisted = 0;
    int diskCounts[3] = {};
    std::uint32_t all = 0;
    for (const ShredOutcome& outcome : outcomes) {
        // Failed outcomes and outcomes without caveats are neither listed nor counted, and they
        // add nothing to the advice.
        if (outcome.result == ShredResult::Failed || outcome.caveats == 0) continue;
        all |= outcome.caveats;
        // Each disk caveat counts once per file, so diskCounts[i] is the number of files that have
        // that disk fact.
        for (size_t i = 0; i < 3; ++i) diskCounts[i] += (outcome.caveats & kDiskCaveats[i]) != 0;
        std::wstring why;
        for (size_t i = 0; i < 5; ++i)
            if (outcome.caveats & kFileCaveats[i]) why += (why.empty() ? L"" : L"; ") + texts.fileCaveats[i];
        // A file with only disk caveats still adds to the counts and to all, but it gets no line
        // of its own.
        if (why.empty()) continue;
        // After kCaveatFilesListed lines, further files are only counted. For example, 13
        // qualifying files give 10 lines and unlisted = 3.
        if (listed == kCaveatFilesListed) {
            ++unlisted;
            continue;
        }
        ++listed;
        files += Line(outcome.path + L": " + why);
    }
    // This is reached with all == 0 only when no outcome had a caveat.
    if (all == 0) return {};
    std::string out = "\\par \\fs20 " + RtfText(texts.heading, true) + "\\par " + files;
    if (unlisted) out += Line(FormatNumber(texts.more, static_cast<int>(unlisted)));
    for (size_t i = 0; i < 3; ++i)
        if (diskCounts[i]) out += Line(FormatNumber(texts.diskCaveats[i], diskCounts[i]));
    out += "\\par \\fs20 " + RtfText(texts.adviceHeading, true) + "\\par ";
    // The advice comes from the union of the caveats of every counted file.
    for (const std::wstring& advice : CaveatAdvice(all)) out += Line(advice);
    return out;
}

std::wstring RestartReportText(const std::wstring& figures, const std::vector<RestartOutcome>& outcomes) {
    constexpr size_t kShown = 10;
    int removed = 0;
    for (const RestartOutcome& outcome : outcomes) removed += outcome.removed;
    // FormatNumber is applied twice: first with the total removed, then with the number of
    // outcomes. For example, 3 files of which 2 were removed give 2, then 3.
    std::wstring text = FormatNumber(FormatNumber(figures, removed), static_cast<int>(outcomes.size()));
    size_t shown = 0, more = 0;
    for (const RestartOutcome& outcome : outcomes) {
        // Only files that were not removed get a reason line, and at most kShown of them. Further
        // ones set more.
        if (outcome.removed) continue;
        if (shown == kShown) {
            ++more;
            continue;
        }
        ++shown;
        text += L"\n\n" + outcome.path + L": " + outcome.reason;
    }
    // A trailing "..." is the only sign that reasons were left out.
    if (more) text += L"\n\n...";
    return text;
}
