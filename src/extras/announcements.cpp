/*
 * Turns the health cues passed in on each tick into desktop announcements. `update` walks one
 * track per cue kind, in the order of `kWords`. It first records whether the cue went from clear
 * to raised or back. It then sends a raised announcement once the cue has held for
 * `kAnnounceHoldMs`, or a recovery or "no longer watched" once it has cleared after being
 * announced. Afterwards `announce_download` handles the end of the initial download separately.
 * All memory lives in `tracks_` and the download fields, which `reset` replaces as a whole.
 */
#include "extras/announcements.h"

#include <algorithm>
#include <iterator>

namespace vqd {

namespace {

// Ties a cue kind to its wording through member pointers into `Cues`: the flag that raises it, and
// the string that holds a reason when it ends without evidence. Entry i of `kWords` drives
// `tracks_[i]`.
struct CueWords {
    const char* kind;
    bool Cues::*flag;
    std::string Cues::*unjudged;
    const char* name;        // the summary while raised
    const char* recovered;   // the body once cleared on evidence
};

constexpr CueWords kWords[] = {
    {"stale_tip", &Cues::stale_tip, &Cues::stale_tip_unjudged, "Stale tip",
     "Tip moving again: a new block count arrived"},
    {"no_peers", &Cues::no_peers, &Cues::no_peers_unjudged, "No peers", "Peers back: the node has connections"},
    {"silent_client", &Cues::silent_client, &Cues::silent_client_unjudged, "Silent client",
     "Client answering again: the polls read numbers"},
    {"sync_stalled", &Cues::sync_stalled, &Cues::sync_stalled_unjudged, "Sync stalled",
     "Blocks moving again: the node is catching up"},
};
// Keeps the table and `tracks_` the same length, so the shared index in `update` stays in range.
static_assert(std::size(kWords) == Announcer::kCueKinds);

// Only one flag is set in `flag_only`. Any kind not tested here, which is the silent client, falls
// through to the last line.
std::string raised_body(const Cues& flag_only, int stale_minutes) {
    if (flag_only.stale_tip) return "No new block for " + std::to_string(stale_minutes) + " min";
    if (flag_only.no_peers) return "The node reports 0 connections";
    if (flag_only.sync_stalled)
        return "Headers ahead of blocks and no new block for " + std::to_string(stale_minutes) + " min";
    return "A poll read an empty or non-numeric log";
}

// Pluralises every count except exactly 1, so 0 gives "0 minutes".
std::string count_of(std::int64_t n, const char* unit) {
    return std::to_string(n) + ' ' + unit + (n == 1 ? "" : "s");
}

}  // namespace

// Negative spans count as zero, and division drops partial minutes. For example, 7,500,000 ms is
// 125 minutes, which gives "2 hours 5 minutes"; 3,600,000 ms gives just "1 hour".
std::string duration_text(std::int64_t ms) {
    const std::int64_t minutes = std::max<std::int64_t>(ms, 0) / 60000;
    if (minutes < 60) return count_of(minutes, "minute");
    const std::string hours = count_of(minutes / 60, "hour");
    return minutes % 60 == 0 ? hours : hours + ' ' + count_of(minutes % 60, "minute");
}

std::vector<Announcement> Announcer::update(const Cues& cues, std::int64_t now, int stale_minutes) {
    std::vector<Announcement> out;
    for (std::size_t i = 0; i < tracks_.size(); ++i) {
        const CueWords& w = kWords[i];
        Track& t = tracks_[i];
        const bool on = cues.*w.flag;
        if (on && !t.raised) {
            // A cue back before its recovery was told goes on as the same episode.
            if (!t.since) t.since = now;
        } else if (!on && t.raised) {
            // Recorded even when sending is held back, so a later recovery still measures to the
            // moment the cue actually cleared.
            t.cleared_at = now;
            // What ends it without evidence is told as such, never as a recovery.
            t.ended_why = cues.*w.unjudged;
            // Never told, so never to be recovered from.
            if (!t.announced_raised) t.since.reset();
        }
        t.raised = on;

        // When held back, the transitions above are still kept, so the next permitted tick sends
        // the latest state. For example, a cue announced at 60,000 that clears at 70,000 gets its
        // recovery at 120,000.
        const bool may_send = !t.last_sent || now - *t.last_sent >= kAnnounceHoldMs;
        if (!may_send) continue;
        if (t.raised && !t.announced_raised && now - *t.since >= kAnnounceHoldMs) {
            Cues flag_only;
            flag_only.*w.flag = true;
            out.push_back({w.kind, w.name, raised_body(flag_only, stale_minutes)});
            t.announced_raised = true;
            t.last_sent = now;
        } else if (!t.raised && t.announced_raised) {
            // An empty reason means the cue cleared on evidence. The length runs from `since` to
            // `cleared_at`: since 0 and cleared 90,000 gives "recovered after 1 minute".
            if (t.ended_why.empty())
                out.push_back({w.kind,
                               std::string(w.name) + ": recovered after " + duration_text(*t.cleared_at - *t.since),
                               w.recovered});
            else
                out.push_back({w.kind, std::string(w.name) + ": no longer watched", t.ended_why});
            t.announced_raised = false;
            // Clearing `since` makes the next raise start a new episode with its own hold.
            t.since.reset();
            t.last_sent = now;
        }
    }
    // Download news is appended after the cue announcements of the same tick.
    announce_download(cues, now, out);
    return out;
}

void Announcer::announce_download(const Cues& cues, std::int64_t now, std::vector<Announcement>& out) {
    // The first call fixes when watching began, and that moment survives until `reset`.
    if (!watching_since_) watching_since_ = now;
    const auto& at = cues.download_finished_at;
    // An end seen before these announcements began (cues turned on later) is old news.
    if (!at || *at < *watching_since_ || at == download_told_) return;
    // A finish is told only a minute after its timestamp; an answer that takes it back before then
    // changes `at`, so nothing is sent.
    if (now - *at < kAnnounceHoldMs) return;
    if (download_last_sent_ && now - *download_last_sent_ < kAnnounceHoldMs) return;
    out.push_back({"download_finished", "Initial download finished", "The node has caught up with the chain"});
    // Remembering the timestamp stops the same finish from being told again on later ticks.
    download_told_ = at;
    download_last_sent_ = now;
}

// Assigning a fresh `Announcer` clears every track and all download state in one step.
void Announcer::reset() { *this = Announcer{}; }

}  // namespace vqd
