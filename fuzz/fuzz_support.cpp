/*
 * Keeps one store over in-memory preferences and a fake clock for the whole run, loads fuzz text
 * into it, writes it out as JSON and aborts when a property breaks.
 */
#include "fuzz_support.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

#include "data/store_document.h"

namespace zv::fuzz {

namespace {
StoreOptions options() {
    StoreOptions o;
    o.pinIterations = 1;  // the hash's cost is no part of what is tested
    return o;
}
}  // namespace

Shop::Shop() : store(prefs, clock, options()) {}

Shop& shop() {
    // QCoreApplication refers to argc and argv for its whole life, so they are static too.
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static Shop s;
    return s;
}

std::string written(const AppStore& store) {
    return inside(store)._toJson().dump();
}

bool loadInto(AppStore& store, const QByteArray& text) {
    try {
        StoreData next = readDocumentText(text, inside(store).pins());
        inside(store)._prepareData(next);
        // Reached only when reading and settling did not throw, so refused text is not adopted.
        inside(store)._adoptData(std::move(next));
        return true;
    } catch (const ReadError&) {
        return false;
    }
}

void broken(const char* property, const std::string& detail) {
    std::fprintf(stderr, "broken: %s\n%s\n", property, detail.substr(0, 2000).c_str());
    std::abort();
}

}  // namespace zv::fuzz
