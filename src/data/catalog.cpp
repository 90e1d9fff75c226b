#include "data/catalog.h"

#include "data/untouched.h"

namespace zv {

std::shared_ptr<Company> Company::fromJson(const Json& o) {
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

bool Company::unchangedSince(const Company& c) const {
    return untouched(id, c.id) && untouched(name, c.name) && untouched(color, c.color);
}

std::shared_ptr<Section> Section::fromJson(const Json& o) {
    auto s = std::make_shared<Section>();
    s->id = textReq(o, "id");
    s->companyId = textReq(o, "companyId");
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

bool Section::unchangedSince(const Section& s) const {
    return untouched(id, s.id) && untouched(companyId, s.companyId) && untouched(name, s.name);
}

std::shared_ptr<ProductCategory> ProductCategory::fromJson(const Json& o) {
    auto c = std::make_shared<ProductCategory>();
    c->id = textReq(o, "id");
    c->sectionId = textOr(o, "sectionId");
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

bool ProductCategory::unchangedSince(const ProductCategory& c) const {
    return untouched(id, c.id) && untouched(sectionId, c.sectionId) && untouched(name, c.name) &&
           untouched(color, c.color);
}

}  // namespace zv
