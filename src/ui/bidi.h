#pragma once

#include <QString>

namespace zv {

// Right-to-left text with left-to-right runs inside (a date and time, a phone number, an IMEI,
// a signed amount, a Latin product name) reads as written only when each such run is isolated;
// without it the bidirectional algorithm reorders "2025/03/07  02:05 PM" into "PM 02:05  2025/03/07",
// "-230" into "230-" and the blank-separated groups of a phone number.

inline constexpr QChar kLri = u'\u2066';  // left-to-right isolate
inline constexpr QChar kPdi = u'\u2069';  // pop directional isolate
inline constexpr QChar kRlm = u'\u200F';  // right-to-left mark

// The whole text as one left-to-right run.
QString ltr(const QString& text);

// Every left-to-right run of the text isolated: a run starts at a Latin letter or an ASCII
// digit (or a sign right before a digit) and goes on over letters, digits, blanks and the
// punctuation that belongs inside numbers, dates and names. Each value stands alone: signs such
// as "×", "=" and "•" end a run, and so does a bracket after a bare number, so the neutral text
// between two runs keeps the Arabic paragraph's direction. Text that already holds isolates is
// returned as it is.
QString isolateLtrRuns(const QString& text);

// For a view that takes its direction from the text: the runs isolated and a right-to-left mark
// in front, so that the text is laid out and aligned right to left even when it starts with a
// Latin letter.
QString rtlText(const QString& text);

// The text without the marks and isolates above (for comparing what is shown).
QString withoutBidiMarks(QString text);

}  // namespace zv
