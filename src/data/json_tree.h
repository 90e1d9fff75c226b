#pragma once

// Building nlohmann's ordered objects key by key walks every key before each one, so an object of
// n keys costs n*n: a hostile text of one object of 200,000 keys would hold a reader for minutes.
// These build the same objects through an index of their keys. (parseJson, json_read.h, uses them:
// its time grows with the text's length alone, however many keys an object holds.)

#include <memory>
#include <string>
#include <vector>

#include "data/json_read.h"

namespace zv {

// The places of a large object's members ordered by their keys (json_read.cpp).
struct JsonKeyIndex;

// Fills one object as `object[key] = value` would, key after key (a repeated key keeps its first
// place and takes its last value), but finds the keys of a large object in an index: nlohmann's
// ordered objects walk every key before, which makes n keys cost n*n.
class JsonObjectFiller {
  public:
    JsonObjectFiller();
    ~JsonObjectFiller();
    JsonObjectFiller(const JsonObjectFiller&) = delete;
    JsonObjectFiller& operator=(const JsonObjectFiller&) = delete;

    Json& operator[](std::string key);  // the member's value, null when it is new
    Json take() { return std::move(object_); }

  private:
    Json object_ = Json::object();
    std::unique_ptr<JsonKeyIndex> index_;
};

// Builds a tree from a parser's events as nlohmann's own builder does (a repeated key keeps its first
// place and its last value), but finds the keys of a large object in an index instead of walking all
// the keys before them: nlohmann's ordered objects would make an object of n keys cost n*n.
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
