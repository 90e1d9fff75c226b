#pragma once

// Building nlohmann's ordered objects key by key walks every key before each one, so an object of
// n keys costs n*n: a hostile text of one object of 200,000 keys would hold a reader for minutes.
// These build the same objects putting a large object's members behind one another and comparing its
// keys once, when it is complete. (parseJson, json_read.h, uses them: its time grows with the text's
// length alone, however many keys an object holds.)

#include <string>
#include <utility>
#include <vector>

#include "data/json_read.h"

namespace zv {

// The members of a large object being built, waiting to be put in it (json_read.cpp).
using JsonPendingMembers = std::vector<std::pair<std::string, Json>>;

// Fills one object as `object[key] = value` would, key after key (a repeated key keeps its first
// place and takes its last value), without walking every key before each one as nlohmann's ordered
// objects do, which makes n keys cost n*n. Each value is given whole: past a few keys, a repeated
// key's value starts as null again and takes the place of the first one at take().
class JsonObjectFiller {
  public:
    JsonObjectFiller();
    ~JsonObjectFiller();
    JsonObjectFiller(const JsonObjectFiller&) = delete;
    JsonObjectFiller& operator=(const JsonObjectFiller&) = delete;

    Json& operator[](std::string key);  // the member's value, null when it is new; valid until the next key
    Json take();

  private:
    Json object_ = Json::object();
    bool large_ = false;  // its keys are compared at take()
    JsonPendingMembers pending_;
};

// Builds a tree from a parser's events as nlohmann's own builder does (a repeated key keeps its first
// place and its last value), but compares the keys of a large object once, when it ends, instead of
// walking all the keys before each one: nlohmann's ordered objects would make n keys cost n*n.
class JsonTreeBuilder {
  public:
    JsonTreeBuilder();
    ~JsonTreeBuilder();
    JsonTreeBuilder(const JsonTreeBuilder&) = delete;
    JsonTreeBuilder& operator=(const JsonTreeBuilder&) = delete;

    Json root;

    void start(Json v);  // an object or a list opens
    bool end();          // it closes; true when that completes the root
    void key(std::string& k);
    void value(Json v);

  private:
    struct Open;
    Json* place(Json v);

    std::vector<Open> open_;
    Json* slot_ = nullptr;
};

}  // namespace zv
