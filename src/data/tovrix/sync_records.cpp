/*
 * Converts links, queued jobs and log entries to and from compact JSON objects. Optional parts are
 * left out when unset and read back as unset or false, while input of the wrong shape raises
 * ReadError.
 */
#include "data/tovrix/sync_records.h"

namespace zv {

namespace {
DateTime timeReq(const Json& o, const char* key) {
    const QString text = textReq(o, key);
    auto t = DateTime::parseIso(text);
    if (!t) throw ReadError(std::string(key) + ": not a time");
    return *t;
}
}  // namespace

Json TovrixLink::toJson() const {
    Json j{{"p", ss(productId)}};
    if (variantId) j["v"] = ss(*variantId);
    if (matched) j["m"] = true;
    return j;
}

TovrixLink TovrixLink::fromJson(const Json& j) {
    if (!j.is_object()) throw ReadError("a link is not an object");
    TovrixLink l;
    l.productId = textReq(j, "p");
    l.variantId = textOpt(j, "v");
    l.matched = flagOr(j, "m", false);
    return l;
}

Json SyncJob::toJson() const {
    Json j{{"k", ss(kind)}, {"id", ss(id)}};
    if (available) j["q"] = *available;
    // Saved even at 0. A count above 0 makes _run treat a stock job as uncertain, so after a
    // restart _pushStock does not send the same difference twice.
    j["n"] = attempts;
    j["at"] = ss(at.toIso());
    return j;
}

SyncJob SyncJob::fromJson(const Json& j) {
    if (!j.is_object()) throw ReadError("a job is not an object");
    SyncJob job;
    job.kind = textReq(j, "k");
    job.id = textReq(j, "id");
    // A job without a readable time is refused, while a missing attempt count reads as 0.
    job.at = timeReq(j, "at");
    job.available = intOpt(j, "q");
    job.attempts = intOr(j, "n", 0);
    return job;
}

Json SyncLogEntry::toJson() const {
    Json j{{"at", ss(at.toIso())}, {"m", ss(message)}};
    if (error) j["e"] = true;
    return j;
}

SyncLogEntry SyncLogEntry::fromJson(const Json& j) {
    if (!j.is_object()) throw ReadError("a log entry is not an object");
    SyncLogEntry e;
    e.at = timeReq(j, "at");
    e.message = textOr(j, "m");
    e.error = flagOr(j, "e", false);
    return e;
}

}  // namespace zv
