#pragma once

// Serial numbers as the shop compares them, and the IMEI check digit.

#include <QString>

namespace zv {

// Canonical form of a typed serial: trimmed, Arabic-Indic digits as ASCII, blanks,
// "-" and "/" dropped, letters in upper case. Idempotent.
QString normalizeSerial(const QString& text);

// Exactly 15 ASCII digits whose last digit is the Luhn check digit. No trimming.
bool isValidImei(const QString& text);

// The text followed by the check digit of its first 14 digits. Throws
// std::invalid_argument for a text shorter than 14 characters.
QString withImeiCheckDigit(const QString& text);

}  // namespace zv
