/*
 * Appends each text with its separator and then moves the last start to the new end, so beginEntry
 * must come before add.
 */
#include "screens/common/joined_texts.h"

namespace zv {

void JoinedTexts::clear() {
    text_.clear();
    starts_.clear();
    starts_.push_back(0);
}

void JoinedTexts::reserve(qsizetype characters, std::size_t entries) {
    text_.reserve(characters);
    starts_.reserve(entries + 1);
}

void JoinedTexts::add(const QString& text) {
    text_ += text;
    text_ += kSeparator;
    starts_.back() = text_.size();
}

}  // namespace zv
