/*
 * Carries a cash movement to and from JSON, feeds the same fields to its fingerprint, and finds
 * the Arabic label for its kind.
 */
#include "data/cash_move.h"

namespace zv {

QString CashMove::kindLabel() const {
    static const std::pair<const char16_t*, const char16_t*> labels[] = {
        {u"sale", u"مبيعات"},       {u"purchase", u"مشتريات"},     {u"receipt", u"سند قبض"},
        {u"payment", u"سداد مورد"}, {u"expense", u"مصروف"},        {u"used_buy", u"شراء مستعمل"},
        {u"repair", u"صيانة"},      {u"late_fee", u"غرامة تأخير"}, {u"wallet", u"محافظ"},
        {u"deposit", u"إيداع"},
    };
    // Only the displayed text is looked up; `kind` keeps its code, so a move shown as "مبيعات" is
    // still written as "sale".
    for (const auto& [k, label] : labels)
        if (kind == QStringView(k)) return QString::fromUtf16(label);
    return kind;
}

std::shared_ptr<CashMove> CashMove::fromJson(JsonIn o) {
    auto m = std::make_shared<CashMove>();
    m->id = textReq(o, "id");
    m->date = dateReq(o, "date");
    m->amount = numD(o, "amount");
    m->kind = sharedReq(o, "kind");
    m->note = textOr(o, "note");
    m->partyId = sharedOpt(o, "partyId");
    return m;
}

Json CashMove::toJson() const {
    Json o = Json::object();
    o["id"] = jtext(id);
    o["date"] = jdate(date);
    o["amount"] = amount;
    o["kind"] = jtext(kind);
    o["note"] = jtext(note);
    o["partyId"] = jtextOrNull(partyId);
    return o;
}

void CashMove::fingerprint(Fingerprint& f) const {
    // `allocations` is left out here as in `toJson`, so filling it doesn't alter the fingerprint.
    // A field newly written there belongs here too.
    f.all(id, date, amount, kind, note, partyId);
}

}  // namespace zv
