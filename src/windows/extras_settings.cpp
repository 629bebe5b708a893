/*
 * Converts the Extras options to and from the string-valued extra keys of Settings. Each boolean
 * is stored as "1" or "0", and the stale-minutes count is stored as decimal text. On load, the
 * stale minutes fall back to a default-built ExtrasOptions' value when the key is missing or
 * rejected. Save gathers all seven keys into one Batch and stores it with a single call.
 */
#include "windows/extras_settings.h"

#include "windows/settings.h"

namespace vqd {

namespace {
// A missing key reads as "0", so false; any stored text other than exactly "1", such as "true" or
// " 1", also reads false.
bool flag(const Settings& settings, std::string_view key) { return settings.extra(key, "0") == "1"; }
}  // namespace

ExtrasOptions load_extras_options(const Settings& settings) {
    ExtrasOptions o;
    o.tray_icon_off = flag(settings, kTrayIconOffKey);
    o.health_cues = flag(settings, kHealthCuesKey);
    // A missing key gives empty text. If parse_stale_minutes rejects it, the option keeps the
    // default member value rather than failing the load.
    o.stale_minutes = parse_stale_minutes(settings.extra(kStaleMinutesKey, "")).value_or(ExtrasOptions{}.stale_minutes);
    o.metrics_file = flag(settings, kMetricsFileKey);
    o.metrics_path = settings.extra(kMetricsPathKey, "");
    o.start_at_login = flag(settings, kStartAtLoginKey);
    o.node_status = flag(settings, kNodeStatusKey);
    return o;
}

void save_extras_options(Settings& settings, const ExtrasOptions& o) {
    Settings::Batch batch;
    batch.extra(kTrayIconOffKey, o.tray_icon_off ? "1" : "0")
        .extra(kHealthCuesKey, o.health_cues ? "1" : "0")
        .extra(kStaleMinutesKey, std::to_string(o.stale_minutes))
        .extra(kMetricsFileKey, o.metrics_file ? "1" : "0")
        .extra(kMetricsPathKey, o.metrics_path)
        .extra(kStartAtLoginKey, o.start_at_login ? "1" : "0")
        .extra(kNodeStatusKey, o.node_status ? "1" : "0");
    // One save covers the whole batch, so the seven keys are written together.
    settings.save(batch);
}

}  // namespace vqd
