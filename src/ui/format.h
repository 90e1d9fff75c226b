#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include "platform/date_time.h"

namespace zv {

// Every number and date the user sees goes through these: Latin digits, English
// patterns, whatever the application's Arabic locale.

// "#,##0.##": grouped by three with ",", at most two decimals, trailing zeros dropped.
QString formatNumber(double value);
QString money(double amount);  // formatNumber + " ج.م"
QString qty(double amount);    // formatNumber alone

// Reads a typed number: trims, drops every ",", then an optional sign, ASCII digits, an optional
// fraction and an optional exponent. Anything else (the empty text included) reads as 0.
double parseNum(const QString& text);

QString fmtDate(const DateTime& t);  // "yyyy/MM/dd  hh:mm AM" (two blanks)
QString fmtDay(const DateTime& t);   // "yyyy/MM/dd"
QString fmtTime(const DateTime& t);  // "hh:mm PM"
// "d/M" labels of the n calendar days that end with the day of now, oldest first.
QStringList lastDaysLabels(int n, const DateTime& now);

// The phone as the chat service wants it: digits only, an international "00" dropped,
// and "2" in front of a local number that starts with "0".
QString waPhone(const QString& phone);
// The click-to-chat address for a phone and a prepared text.
QUrl chatUrl(const QString& phone, const QString& text);

}  // namespace zv
