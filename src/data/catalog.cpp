/*
 * Moves the three levels of the catalog between memory and the JSON document, and feeds their
 * fields to a fingerprint. Each level does this with the same trio, in which reading and writing
 * use the same keys. The links upward, companyId and sectionId, travel as plain ids, and nothing
 * here checks that the record they name exists.
 */
#include "data/catalog.h"

namespace zv {

std::shared_ptr<Company> Company::fromJson(JsonIn o) {
    auto c = std::make_shared<Company>();
    c->id = textReq(o, "id");
    c->name = textReq(o, "name");
    c->color = intReq(o, "color");
    return c;
}

Json Company::toJson() const {
    Json o = Json::object();
    o["id"] = jtext(id);
    o["name"] = jtext(name);
    o["color"] = color;
    return o;
}

// Takes the same fields that toJson writes; a field added to a level has to join all three of its
// methods.
void Company::fingerprint(Fingerprint& f) const {
    f.all(id, name, color);
}

std::shared_ptr<Section> Section::fromJson(JsonIn o) {
    auto s = std::make_shared<Section>();
    s->id = textReq(o, "id");
    s->companyId = sharedReq(o, "companyId");
    s->name = textReq(o, "name");
    return s;
}

Json Section::toJson() const {
    Json o = Json::object();
    o["id"] = jtext(id);
    o["companyId"] = jtext(companyId);
    o["name"] = jtext(name);
    return o;
}

void Section::fingerprint(Fingerprint& f) const {
    f.all(id, companyId, name);
}

std::shared_ptr<ProductCategory> ProductCategory::fromJson(JsonIn o) {
    auto c = std::make_shared<ProductCategory>();
    c->id = textReq(o, "id");
    c->sectionId = sharedOr(o, "sectionId");
    c->name = textReq(o, "name");
    c->color = intReq(o, "color");
    return c;
}

Json ProductCategory::toJson() const {
    Json o = Json::object();
    o["id"] = jtext(id);
    o["sectionId"] = jtext(sectionId);
    o["name"] = jtext(name);
    o["color"] = color;
    return o;
}

void ProductCategory::fingerprint(Fingerprint& f) const {
    f.all(id, sectionId, name, color);
}

}  // namespace zv
